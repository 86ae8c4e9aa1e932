/*
 * Builds the equaliser device and keeps its data in step between the idle thread and the render
 * worker. Construct makes the render object, the device base, the PS row and the bands, and leaves
 * the rest of the editor to mConstructEditorFunc. SaveState copies the live bands into Shadow,
 * along with the values the render reads, and IsEqual tests the chain text, the PS flag and the on
 * switch against that copy. The worker puts each measured spectrum into Shadow under Mutex, and
 * CopySpectrum moves it to the live bands.
 */
#include "devices/equalizer/equalizer_model.h"

#include <algorithm>

#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

PelvonarEQ::PelvonarEQ() = default;
PelvonarEQ::~PelvonarEQ() = default;

void PelvonarEQ::Construct(Hub* hub, DeviceContext* main, DataPixelBridge* viewBridge, DeviceManager* manager)
{
    mViewBridge = viewBridge;
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    // The render object must exist first, because ConstructDevice is handed mRender.get().
    ConstructDevice(hub, "EQ", -1, nullptr, nullptr, nullptr, false, false, kEQ, this, mRender.get(), main,
                    manager);
    AddLaneTableSeparator(1.0f, 1.0f);
    mPSRow = AddLaneTableValue("PS", &PreserveSymmetry, 1.0);
    PreserveSymmetry = true;
    ConstructBands();
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

std::string PelvonarEQ::DeviceToString()
{
    return Bands().EQToString() + MakeStorageString("PreserveSymmetry", NumToString(PreserveSymmetry));
}

void PelvonarEQ::StorageItemToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    // Older texts wrap the payload in the device's own element once more.
    const StorageProcessor::StorageItem* own = FindDirectChild(item, kStorageTag);
    const StorageProcessor::StorageItem& payload = own ? *own : item;

    double mix = 0.0;
    // Mix is read only when a mix lane exists, and it is held to 0 to 1, so a stored 1.7 becomes
    // 1.
    if (mMixVolLane && ReadStoredNumber(payload, text, "DSP-Mix", mix))
        mMixVolLane->Value = std::clamp(mix, 0.0, 1.0);
    if (const auto* eq = FindDirectChild(payload, "EQ"))
    {
        Bands().StringToEQ(*eq, text);
        Bands().UpdateAmpMap();
        Bands().RePaint();
    }
    // The flag is cleared first, so a text without it loads with the flag off, even though a new
    // device starts with it on.
    PreserveSymmetry = false;
    ReadStoredFlag(payload, text, "PreserveSymmetry", PreserveSymmetry);
}

bool PelvonarEQ::CopySpectrum()
{
    // The worker holds Mutex while it filters; try_to_lock lets the idle step skip the copy at
    // that moment instead of waiting.
    std::unique_lock lock(mRender->Mutex, std::try_to_lock);
    if (!lock.owns_lock() || !mRender->SpectrumFresh || !mRender->Shadow) return false;
    // The fresh mark is dropped before the empty test, so an empty spectrum is not examined again
    // until the worker writes a new one.
    mRender->SpectrumFresh = false;
    const EQModel& shadow = *mRender->Shadow;
    if (shadow.Spectrum.empty()) return false;
    EQModel& bands = Bands();
    bands.Spectrum = shadow.Spectrum;
    bands.SpectrumPeak = shadow.SpectrumPeak;
    bands.SpectrumReady = true;
    return true;
}

// ---------------------------------------------------------------- render snapshot

void PelvonarEQ::dsp::Construct(PelvonarEQ* device)
{
    Device = device;
    mSaveStateFunc = [this](PelvonarDevice*) { SaveState(*Device); };
    mIsEqualFunc = UnchangedTestOf<PelvonarEQ>(*this);
    ProcessThread = [this] { Process(); };
    // The filter works on the output, a copy of the input, in place.
    mReadsInput = false;
}

void PelvonarEQ::dsp::SaveState(PelvonarEQ& device)
{
    const EQModel& live = device.Bands();
    SnapshotSampleRate = mSampleRate > 0.0 ? mSampleRate : EQModel::kFallbackSampleRate;
    // Shadow is made once and then reused by every later snapshot.
    if (!Shadow)
    {
        Shadow = std::make_unique<EQModel>();
        Shadow->Name = "S:EQ";
        Shadow->ConstructModel(device.mHub);
    }
    EQModel& shadow = *Shadow;
    shadow.IsOn = live.IsOn;
    shadow.MaxDB = live.MaxDB;
    shadow.SetKeyRange(live.LowNote(), live.HighNote());
    // The copy's points start without responses: the render computes its own, so it never shares
    // a band's record with the editor that changes it.
    live.BandChain.CopyTo(&shadow.BandChain);
    shadow.BandChain.YRange[0] = live.BandChain.YRange[0];
    shadow.BandChain.YRange[1] = live.BandChain.YRange[1];
    // The modifiers are cleared, and each copied point's coefficients are set again.
    shadow.FilterMods.clear();
    for (const auto& p : shadow.BandChain.Points)
        shadow.SetCoefficients(p.get(), false, false, false);
    ChainText = live.BandChain.PointChainToString();
    PreserveSymmetry = device.PreserveSymmetry;
    ShadowIsOn = live.IsOn;
    shadow.AmpMapSize = live.AmpMapSize;
    shadow.UpdateAmpMap();
    AmpMap = shadow.AmpMap;
    Axis = shadow.Axis();
    mStop.Take(device);
    // A transform of another length's size is not held into a render that cannot use it.
    FFT.SetSampleRate(SnapshotSampleRate);
    // A negative length counts as 0.
    FFT.KeepTransformsFor(static_cast<std::size_t>(std::max(mSignalLength, 0)) +
                          static_cast<std::size_t>(std::max(mTailLength, 0)));
}

bool PelvonarEQ::dsp::IsEqual(const PelvonarEQ& device) const
{
    const EQModel& live = device.Bands();
    return device.PreserveSymmetry == PreserveSymmetry && live.IsOn == ShadowIsOn &&
           live.BandChain.PointChainToString() == ChainText;
}

} // namespace ZADRIX
