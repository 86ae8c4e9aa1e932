/*
 * Turns wavetables and single waves into nested storage text and back, and reads table files and
 * pasted wave text. When writing, WaveTableToString wraps each wave's WaveToString record and the
 * snap flag in a WaveTableStorage tag. When reading, StringToWaveTable finds that tag, KeptWaves
 * picks at most kMaxWaves Wave children that ReadStoredWave marks as kept, and WaveFromItem builds
 * each one. For a sampled wave, WaveFromItem finds its sample by UniqueID in the library or
 * renders its designer text through the callbacks. Pasted text and file text first pass the
 * optional PasteCheck, and the samples they carry are added to the library before any wave is
 * built.
 */
#include "wavetable/wave_table.h"

#include "foundation/clipboard.h"
#include "foundation/files.h"
#include "foundation/number_text.h"

#include <cmath>
#include <limits>

namespace ZADRIX
{
namespace
{
// A stored number is used only when it reads as a finite number; anything else counts as missing,
// so a damaged state or clipboard file keeps the field's value instead of failing the whole read.
bool ReadNumber(const StorageProcessor::StorageItem& item, const std::string& source, const std::string& tag,
                double& out)
{
    const StorageProcessor::StorageItem* child = item.GetSIByTag(tag, false);
    // A lookup that returns the item itself also counts as missing, so a field never reads its
    // parent's whole value.
    if (child == nullptr || child == &item) return false;
    double value = 0;
    if (!TryStringToDouble(child->GetValue(source, false, false), value) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool ReadInt(const StorageProcessor::StorageItem& item, const std::string& source, const std::string& tag,
             std::int32_t& out)
{
    double value = 0;
    if (!ReadNumber(item, source, tag, value)) return false;
    // Truncation goes toward zero: 3.9 gives 3 and -2.7 gives -2. A value such as 3e9 lies outside
    // int32, so the call returns false and out keeps its old value.
    const double truncated = std::trunc(value);
    if (truncated < std::numeric_limits<std::int32_t>::min() ||
        truncated > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(truncated);
    return true;
}

void ReadBool(const StorageProcessor::StorageItem& item, const std::string& source, const std::string& tag,
              bool& out)
{
    double value = 0;
    // Any nonzero number, even 0.5, reads as true. A missing or unreadable field leaves the flag
    // as it was.
    if (ReadNumber(item, source, tag, value)) out = value != 0;
}

// The clipboard tests read a file only up to the first "Pos", which follows the marking tag.
bool FileHolds(const std::filesystem::path& path, const std::string& extension, const std::string& marker)
{
    if (path.empty() || !PathIsValid(path) || !FileHasExtension(path, extension)) return false;
    return ReadFile(path.string(), "Pos", false).find(marker) != std::string::npos;
}
} // namespace

std::string WaveTable::Wave::WaveToString(bool includeDesigner) const
{
    std::string s = MakeStorageString("ZadrixWave", "1");
    s += MakeStorageString("Pos", NumToString(Pos, 16, true));
    // Only the sample's ID is written, not its data. On reading, WaveFromItem looks the ID up in
    // the library again.
    if (LibrarySample != nullptr) s += MakeStorageString("UniqueID", LibrarySample->UniqueID);
    if (includeDesigner && !WaveDesignerStorage.empty())
        s += MakeStorageString("WaveDesignerStorage", WaveDesignerStorage);
    s += MakeStorageString("NormalizeWave", NumToString(NormalizeWave));
    s += MakeStorageString("Invert", NumToString(Invert));
    s += MakeStorageString("ZeroOffset", NumToString(ZeroOffset));
    s += MakeStorageString("WaveBlend", NumToString(WaveBlend, 16, true));
    s += MakeStorageString("Symmetric", NumToString(Symmetric));
    s += MakeStorageString("SymmetryUseLeft", NumToString(SymmetryUseLeft));
    s += MakeStorageString("WFT", NumToString(static_cast<std::int32_t>(WFT)));
    if (WFT == SeededNoise) s += MakeStorageString("NoiseSeed", NumToString(NoiseSeed));
    return s;
}

void WaveTable::Wave::StringToWave(const StorageProcessor::StorageItem& item, const std::string& source)
{
    // Each absent or unreadable field keeps the wave's current value. The UniqueID and the
    // designer text are not read here; WaveFromItem handles them.
    ReadNumber(item, source, "Pos", Pos);
    ReadNumber(item, source, "WaveBlend", WaveBlend);
    ReadBool(item, source, "NormalizeWave", NormalizeWave);
    ReadBool(item, source, "Invert", Invert);
    ReadBool(item, source, "ZeroOffset", ZeroOffset);
    ReadBool(item, source, "Symmetric", Symmetric);
    ReadBool(item, source, "SymmetryUseLeft", SymmetryUseLeft);
    std::int32_t type = 0;
    if (ReadInt(item, source, "WFT", type))
    {
        WFT = static_cast<WaveFunctionType>(type);
        // The seed is read only for SeededNoise. If that field is missing, the seed becomes 888
        // and any earlier value is dropped.
        if (WFT == SeededNoise && !ReadInt(item, source, "NoiseSeed", NoiseSeed)) NoiseSeed = 888;
    }
}

std::string WaveTable::WaveTableToString() const
{
    std::string value;
    for (const auto& wave : Waves)
        if (wave) value += MakeStorageString("Wave", wave->WaveToString(true));
    value += MakeStorageString("SnapToFullWave", NumToString(SnapToFullWave));
    return MakeStorageString("WaveTableStorage", value);
}

std::shared_ptr<WaveTable::Wave> WaveTable::AddWaveFromString(std::string waveRecord, const PasteCheck& check)
{
    // A full table refuses the paste before any text is parsed or any sample is added.
    if (Waves.size() >= kMaxWaves) return nullptr;
    const StorageProcessor::StorageItem item(waveRecord, "");
    CarriedSamples carried(item, waveRecord, Library);
    if (check && !check(item, waveRecord, carried)) return nullptr;
    // The carried samples must be in the library before WaveFromItem runs, so that its UniqueID
    // search can find them.
    if (Library != nullptr) carried.AddTo(*Library, waveRecord);
    std::shared_ptr<Wave> wave = WaveFromItem(item, waveRecord);
    if (!wave) return nullptr;
    // A sampled wave with neither a sample nor designer text goes back to the caller but is not
    // added to the table.
    if (wave->LibrarySample == nullptr && wave->WaveDesignerStorage.empty() && wave->WFT == Sampled)
        return wave;
    Waves.push_back(wave);
    // Sorting comes before the buffer rebuild, so the audio copy follows the order of Pos.
    sortWavesByPos();
    UpdateBufferedDSP();
    return wave;
}

WaveTable::StoredWave WaveTable::ReadStoredWave(const StorageProcessor::StorageItem& item,
                                                const std::string& source)
{
    // A wave without a type is a sampled one, as StringToWave reads it.
    std::int32_t type = Sampled;
    ReadInt(item, source, "WFT", type);
    StoredWave stored;
    // Only sampled waves go on to the ID and designer checks below.
    if (static_cast<WaveFunctionType>(type) != Sampled) return stored;
    stored.Sampled = true;
    if (const StorageProcessor::StorageItem* id = item.GetChild("UniqueID"))
        stored.UniqueID = id->GetValue(source, false, false);
    stored.Designer = item.GetChild("WaveDesignerStorage");
    // A sampled wave counts as kept only when it carries designer text; a UniqueID alone is not
    // enough.
    stored.Kept = stored.Designer != nullptr;
    return stored;
}

const StorageProcessor::StorageItem* WaveTable::StoredWaves(const StorageProcessor::StorageItem& item)
{
    return item.GetSIByTag("WaveTableStorage", false);
}

std::vector<const StorageProcessor::StorageItem*>
WaveTable::KeptWaves(const StorageProcessor::StorageItem& storage, const std::string& source)
{
    std::vector<const StorageProcessor::StorageItem*> kept;
    for (const auto& child : storage.children)
    {
        // Once kMaxWaves children are taken, any later Wave children are ignored.
        if (kept.size() == kMaxWaves) break;
        if (child && child->GetTagName() == "Wave" && ReadStoredWave(*child, source).Kept)
            kept.push_back(child.get());
    }
    return kept;
}

std::shared_ptr<WaveTable::Wave> WaveTable::WaveFromItem(const StorageProcessor::StorageItem& item,
                                                         const std::string& source)
{
    const StoredWave stored = ReadStoredWave(item, source);
    if (!stored.Kept) return nullptr;
    auto wave = std::make_shared<Wave>();
    wave->Library = Library;
    wave->StringToWave(item, source);
    if (!stored.Sampled) return wave;
    // Designer is not null here, because a sampled wave passes the Kept test only when its
    // designer child exists.
    const std::string designer = stored.Designer->GetValue(source, false, false);
    SampleLibrary::Sample* known = nullptr;
    // An empty ID or a missing library skips the search, so the wave is rendered or keeps its text
    // instead.
    if (!stored.UniqueID.empty() && Library != nullptr)
        for (const auto& sample : Library->Samples)
            if (sample && sample->UniqueID == stored.UniqueID)
            {
                known = sample.get();
                break;
            }
    if (known != nullptr)
        wave->SetSamplePointer(nullptr, known, designer);
    else if (mCallbacks.StringToDesignerFunc && mCallbacks.RenderDesignerFunc && Library != nullptr)
    {
        // What this costs is counted before a load or a paste takes any of it (the stored waves' designer
        // work, devices/chain/stored_designer_work.h): a text beyond that bound never gets here.
        mCallbacks.StringToDesignerFunc(designer, nullptr);
        std::vector<double> cycle = mCallbacks.RenderDesignerFunc();
        // An empty render becomes kTableLength zeros, so the new sample still holds one
        // full-length channel.
        if (cycle.empty()) cycle.assign(kTableLength, 0.0);
        SampleLibrary::Sample sample;
        sample.Channels.push_back(std::move(cycle));
        sample.SampleRate = 48000;
        // Non-finite values are silenced before the sample gets its ID and enters the library.
        // Later saves of this wave then refer to the stored copy.
        sample.SilenceNonFinite();
        sample.SetUniqueID();
        wave->SetSamplePointer(nullptr, Library->AddSampleToLibrary(sample), designer);
    }
    else
        // Without a way to render it now, the wave keeps its designer text, so it is stored
        // again and can be rendered where the hooks exist; it reads as silence meanwhile.
        wave->WaveDesignerStorage = designer;
    return wave;
}

void WaveTable::StringToWaveTable(const StorageProcessor::StorageItem& item, const std::string& source)
{
    const StorageProcessor::StorageItem* storage = StoredWaves(item);
    if (storage == nullptr) return;
    // Only the exact text "1" turns snapping on; any other value turns it off. A missing tag
    // leaves the setting alone.
    if (const StorageProcessor::StorageItem* snap = storage->GetSIByTag("SnapToFullWave", false);
        snap != nullptr && snap != storage)
        SnapToFullWave = snap->GetValue(source, false, false) == "1";
    // The table is sorted and its audio copy built once, when every wave is read.
    std::vector<std::shared_ptr<Wave>> collected;
    for (const StorageProcessor::StorageItem* child : KeptWaves(*storage, source))
        if (auto wave = WaveFromItem(*child, source)) collected.push_back(std::move(wave));
    // If no wave could be read, the existing waves stay, and no sort or rebuild happens.
    if (collected.empty()) return;
    Waves = std::move(collected);
    sortWavesByPos();
    UpdateBufferedDSP();
}

bool WaveTable::FileHoldsWaveTable(const std::filesystem::path& path)
{
    return FileHolds(path, ".zdxwt", "WaveTableStorage");
}

bool WaveTable::Wave::FileHoldsWave(const std::filesystem::path& path)
{
    return FileHolds(path, ".zdxwave", "ZadrixWave");
}

bool WaveTable::FileToWaveTable(const std::filesystem::path& path, const PasteCheck& check)
{
    // The cheap test on the extension and the head of the file runs first. The full read is capped
    // at kMaxClipboardFileBytes and fails as false.
    if (!FileHoldsWaveTable(path)) return false;
    std::optional<std::string> text = ReadRegularFile(path.string(), kMaxClipboardFileBytes);
    if (!text) return false;
    const StorageProcessor::StorageItem root(*text, "");
    CarriedSamples carried(root, *text, Library);
    if (check && !check(root, *text, carried)) return false;
    if (Library != nullptr) carried.AddTo(*Library, *text);
    // The result is true once the text passed its checks, even when no wave could be built from
    // it.
    StringToWaveTable(root, *text);
    return true;
}

} // namespace ZADRIX
