/*
 * The model half of the distortion device builds the default stored text for its wavetable and 3-D
 * view, and constructs the render object, the device and its two effect lanes. It also reads and
 * writes the device's stored block. Construct has to run first. It creates the render object,
 * registers the device, loads the default table and adds the lanes. Saving wraps the wavetable
 * panel's block in kEditorTag. Loading finds kStorageTag, reinstalls the table hooks, then reads
 * that block back, which ends in a rebuild of the panel.
 */
#include "devices/distortion/distortion_model.h"

#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/stored_values.h"
#include "devices/wave_select/designer_hooks.h"

namespace ZADRIX
{

namespace
{
// Builds one stored wave. Only the position and the WFT type vary between waves. Normalise,
// invert, zero offset, blend and the symmetry flags are always written with the same fixed values.
std::string DefaultWave(const char* pos, const char* type)
{
    return MakeStorageString("Wave",
                             MakeStorageString("ZadrixWave", "1") + MakeStorageString("Pos", pos) +
                                 MakeStorageString("NormalizeWave", "0") + MakeStorageString("Invert", "0") +
                                 MakeStorageString("ZeroOffset", "0") + MakeStorageString("WaveBlend", "0") +
                                 MakeStorageString("Symmetric", "0") +
                                 MakeStorageString("SymmetryUseLeft", "1") + MakeStorageString("WFT", type));
}
} // namespace

// The two lane specs share every numeric field and differ only in their tags, names and labels.
const EffectLaneSpec PelvonarDistortion::kMorphSpec{":DA_WaveMorph",
                                                    "WaveTableMorph",
                                                    "WT",
                                                    "WaveTable Morph:",
                                                    "",
                                                    0.0,
                                                    1.0,
                                                    0.0,
                                                    1.0,
                                                    300,
                                                    0.33,
                                                    1.0,
                                                    "Devices.Distortion.DA.WaveMorph"};
const EffectLaneSpec PelvonarDistortion::kAmountSpec{":DA_Amount",
                                                     "DistortionAmount",
                                                     "Dist",
                                                     "Distortion Amount:",
                                                     "",
                                                     0.0,
                                                     1.0,
                                                     0.0,
                                                     1.0,
                                                     300,
                                                     0.33,
                                                     1.0,
                                                     "Devices.Distortion.DA.Amount"};

// Built once, on the first call, as a function-local static, and returned by reference so every
// caller shares the one string. It holds six waves at increasing positions from 0 to just below 1.
const std::string& PelvonarDistortion::DefaultWaveTableText()
{
    // Positions as they have always been stored.
    static const std::string text = MakeStorageString(
        "WaveTableStorage",
        DefaultWave("0", "8") + DefaultWave("0.1830832660198212", "13") +
            DefaultWave("0.3844791948795319", "12") + DefaultWave("0.5858750939369202", "14") +
            DefaultWave("0.7851055264472961", "11") + DefaultWave("0.9648460149765015", "9") +
            MakeStorageString("SnapToFullWave", "0"));
    return text;
}

const std::string& PelvonarDistortion::Default3DViewText()
{
    static const std::string text =
        MakeStorageString("3DViewPort", MakeStorageString("rotX", "20") + MakeStorageString("rotY", "145") +
                                            MakeStorageString("cameraZoom", "1.35"));
    return text;
}

// The render object is created before ConstructDevice because its pointer is passed in. The table
// hooks are installed before the default table is read in.
void PelvonarDistortion::Construct(Hub* hub, DeviceContext* main, DataPixelBridge*, DeviceManager* manager)
{
    mRender = std::make_shared<dsp>();
    mRender->Construct(this);
    ConstructDevice(hub, kName, -1, nullptr, nullptr, nullptr, false, false, kDistortion, this, mRender.get(),
                    main, manager);
    // Designed waves join the instrument's samples.
    if (main) mWaveTable.Library = main->Samples;

    InitWaveTableCallbacks();
    const std::string& table = DefaultWaveTableText();
    // The default text serves both as the parsed item and as the source text it came from.
    mWaveTable.StringToWaveTable(StorageProcessor::StorageItem(table, ""), table);

    // Both change handlers only forward to mNeedsUpdateFunc. They capture this, and the lanes are
    // given their addresses, so the device must stay at the same address after Construct.
    mMorphChangeFunc = [this] { mNeedsUpdateFunc(); };
    mAmountChangeFunc = [this] { mNeedsUpdateFunc(); };
    mMorphLane = AddEffectLane(*this, kName, kMorphSpec, &mMorphChangeFunc);
    mAmountLane = AddEffectLane(*this, kName, kAmountSpec, &mAmountChangeFunc);
    // Building the editor is deferred: Construct only stores the function that does it.
    mConstructEditorFunc = [this] { ConstructEditor(); };
}

void PelvonarDistortion::InitWaveTableCallbacks()
{
    WaveDesigner::InstallHooks(*this, mWaveTable, &mPanelRebuildFunc);
}

std::string PelvonarDistortion::WaveTableEditorGUIToString() const
{
    return MakeStorageString("WaveTableEditorGUI",
                             MakeStorageString("WaveTable", mWaveTable.WaveTableToString()) +
                                 MakeStorageString("3DView", m3DViewText));
}

void PelvonarDistortion::StringToWaveTableEditorGUI(const StorageProcessor::StorageItem& item,
                                                    const std::string& text)
{
    // Without a WaveTableEditorGUI block nothing changes and the panel is not rebuilt.
    const StorageProcessor::StorageItem* block = FindDirectChild(item, "WaveTableEditorGUI");
    if (!block) return;
    // A block that lacks WaveTable or 3DView keeps the current table or view.
    if (const auto* table = FindDirectChild(*block, "WaveTable")) mWaveTable.StringToWaveTable(*table, text);
    // The view is kept as stored for the panel that shows it, written back so that it cannot
    // change the structure of the text around it.
    if (const auto* view = FindDirectChild(*block, "3DView"))
        if (const auto* port = FindDirectChild(*view, "3DViewPort"))
            m3DViewText = WellFormedElement(*port, text);
    // Runs whenever the block was found, even if neither child was present.
    mPanelRebuildFunc();
}

std::string PelvonarDistortion::DeviceToString()
{
    return MakeStorageString(kEditorTag, WaveTableEditorGUIToString());
}

void PelvonarDistortion::StorageItemToDevice(const StorageProcessor::StorageItem& item,
                                             const std::string& text)
{
    // Without the device's own tag the call returns early, so the hooks are not reinstalled
    // either.
    const StorageProcessor::StorageItem* own = item.GetSIByTag(kStorageTag, false);
    if (!own) return;
    // The hooks are installed again before the stored table is read.
    InitWaveTableCallbacks();
    if (const auto* editor = FindDirectChild(*own, kEditorTag)) StringToWaveTableEditorGUI(*editor, text);
}

std::string PelvonarDistortion::DesignerToString() const
{
    // With no main context the designer text is produced from a null chain.
    return WaveDesigner::ChainToText(mMain ? mMain->WaveDesignerChain : nullptr);
}

bool PelvonarDistortion::StringToDesigner(const std::string& text)
{
    // The device itself is passed as the chain's owner, with null as the third argument.
    return WaveDesigner::TextToChain(*this, text, nullptr);
}

} // namespace ZADRIX
