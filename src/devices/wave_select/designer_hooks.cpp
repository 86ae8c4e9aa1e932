#include "devices/wave_select/designer_hooks.h"

#include "devices/chain/device_context.h"
#include "devices/chain/device_manager.h"
#include "devices/chain/edited_wave.h"
#include "devices/chain/stored_values.h"
#include "devices/wave_select/wave_select_model.h"
#include "plugin/engine/record_length.h"

namespace ZADRIX::WaveDesigner
{

namespace
{

DeviceManager* DesignerOf(const PelvonarDevice& owner)
{
    return owner.mMain ? owner.mMain->WaveDesignerChain : nullptr;
}

EditedWaveSwitch* SwitchOf(const PelvonarDevice& owner)
{
    return owner.mMain ? owner.mMain->WaveSwitch : nullptr;
}

void Rebuild(std::function<void()>* rebuild)
{
    if (rebuild && *rebuild) (*rebuild)();
}

} // namespace

void CopyModifiers(const WaveTable::Wave& from, WaveTable::Wave& to)
{
    to.NormalizeWave = from.NormalizeWave;
    to.ZeroOffset = from.ZeroOffset;
    to.Invert = from.Invert;
    to.WaveBlend = from.WaveBlend;
    to.Symmetric = from.Symmetric;
    to.SymmetryUseLeft = from.SymmetryUseLeft;
    to.NoiseSeed = from.NoiseSeed;
}

void CopyModifiersToSelectors(const DeviceManager& designer, const WaveTable::Wave& wave)
{
    const std::vector<PelvonarWaveSelector*> selectors =
        designer.GetAllDevicesOfThisType<PelvonarWaveSelector>();
    for (auto it = selectors.rbegin(); it != selectors.rend(); ++it)
        if ((*it)->mDeviceIsOn)
        {
            CopyModifiers(wave, (*it)->mGrab.Wave);
            // A stored blend is trusted no more than a loaded one: the cut reads the handles by it.
            (*it)->mGrab.Sanitize();
            (*it)->mGrab.UpdateBlendHandles(0);
        }
}

std::string ChainToText(const DeviceManager* designer)
{
    if (!designer) return MakeStorageString(kDesignerTag, "");
    const std::string text = designer->DevicesToString();
    const StorageProcessor::StorageItem root(text, "");
    const auto* devices = FindDirectChild(root, "QX-Devices");
    return MakeStorageString(kDesignerTag, devices ? devices->GetValue(text, false, false) : text);
}

bool TextToChain(PelvonarDevice& owner, const std::string& text, WaveTable::Wave* wave)
{
    DeviceManager* designer = DesignerOf(owner);
    const StorageProcessor::StorageItem root(text, "");
    const auto* group = FindDirectChild(root, kDesignerTag);
    if (!designer || !group) return false;
    // The chain's edit and hand-over hooks belong to the wave opened last; a rebuilt chain has
    // none until a wave is opened in it again.
    designer->UserInteractedCallback = [] {};
    designer->mOwnerDevice = &owner;
    designer->StringToDevices(text, group);
    if (wave) CopyModifiersToSelectors(*designer, *wave);
    return true;
}

void OpenWave(PelvonarDevice& owner, WaveTable& table, WaveTable::Wave* wave, std::function<void()>* rebuild)
{
    EditedWaveSwitch* edited = SwitchOf(owner);
    DeviceManager* designer = DesignerOf(owner);
    if (!wave || !designer) return;
    if (edited)
    {
        edited->Reset();
        edited->Record(owner.mType, &owner, wave);
    }
    // The chain's hooks below reach this device: it is named as the chain's owner, so that the
    // main chain disarms them when the device goes.
    designer->mOwnerDevice = &owner;
    if (wave->WaveDesignerStorage.empty())
    {
        designer->InitDevices();
        wave->WaveDesignerStorage = ChainToText(designer);
    }
    designer->TerminateProcessThread();
    WaveTable::Callbacks& hooks = table.mCallbacks;
    hooks.UserInteractedFunc = [&hooks] { hooks.UserInteracted = true; };
    designer->UserInteractedCallback = [&hooks] { hooks.UserInteractedFunc(); };
    designer->SetRecordLength(kWaveDesignLength);
    designer->mProcessor.AudioReady = [&owner, &table, rebuild] { TakeRenderedCycle(owner, table, rebuild); };
    CopyModifiersToSelectors(*designer, *wave);
    for (PelvonarDevice* device : designer->GetAllDevices())
        device->MarkNeedsUpdate();
    if (edited) edited->RequestOpen();
}

void TakeRenderedCycle(PelvonarDevice& owner, WaveTable& table, std::function<void()>* rebuild)
{
    EditedWaveSwitch* edited = SwitchOf(owner);
    DeviceManager* designer = DesignerOf(owner);
    if (!edited || !designer || !edited->CEWIsValid() || edited->EditedDevice() != &owner) return;
    WaveTable::Wave* wave = edited->EditedWave();
    if (!wave) return;

    WaveTable::Callbacks& hooks = table.mCallbacks;
    if (hooks.UserInteracted)
    {
        hooks.UserInteracted = false;
        owner.mChanged = true;
    }
    if (const PelvonarWaveSelector* selector = PelvonarWaveSelector::LastActiveSelector(*designer);
        selector && !selector->mCutCycle.empty() && table.Library)
    {
        CopyModifiers(selector->mGrab.Wave, *wave);
        SampleLibrary::Sample* sample =
            table.Library->AddSampleToLibrary(kSampleName, kSampleRate, selector->mCutCycle, {});
        // The wave keeps the chain that made it: a wave without it is not stored.
        wave->SetSamplePointer(&table, sample, ChainToText(designer));
    }
    if (owner.mMain && owner.mMain->MainChain) owner.mMain->MainChain->mProcessor.UpdateKick();
    Rebuild(rebuild);
}

namespace
{

// What a table read's render of a wave that lost its sample borrows of the designer chain: the
// chain as it was, its owner and its hooks, given back once the cycle is rendered, so that the
// wave being designed is still the one in the chain and still the one a render reaches.
struct BorrowedChain
{
    bool Active = false;
    std::string Text;
    PelvonarDevice* Owner = nullptr;
    std::function<void()> AudioReady;
    std::function<void()> Edit;

    void Borrow(DeviceManager& designer)
    {
        Active = true;
        Text = designer.DevicesToString();
        Owner = designer.mOwnerDevice;
        AudioReady = designer.mProcessor.AudioReady;
        Edit = designer.UserInteractedCallback;
    }
    void GiveBack(DeviceManager& designer)
    {
        if (!Active) return;
        Active = false;
        const StorageProcessor::StorageItem root(Text, "");
        if (const auto* devices = FindDirectChild(root, "QX-Devices"))
            designer.StringToDevices(Text, devices);
        else
            designer.DeleteAllDevices();
        designer.mOwnerDevice = Owner;
        designer.mProcessor.AudioReady = std::move(AudioReady);
        designer.UserInteractedCallback = std::move(Edit);
        Text.clear();
    }
};

} // namespace

void InstallHooks(PelvonarDevice& owner, WaveTable& table, std::function<void()>* rebuild)
{
    WaveTable::Callbacks& hooks = table.mCallbacks;
    auto borrowed = std::make_shared<BorrowedChain>();
    hooks.UserInteractedFunc = [&owner] { owner.mChanged = true; };
    hooks.OpenInDesignerFunc = [&owner, rebuild](WaveTable* t, WaveTable::Wave* wave)
    {
        if (t) OpenWave(owner, *t, wave, rebuild);
    };
    hooks.DesignerToStringFunc = [&owner] { return ChainToText(DesignerOf(owner)); };
    hooks.StringToDesignerFunc = [&owner, rebuild, borrowed](const std::string& text, WaveTable::Wave* wave)
    {
        // Without a wave the table's reader loads a chain only to render it (a wave whose sample
        // is missing): the chain in use is kept aside until the render hook gives it back.
        DeviceManager* designer = DesignerOf(owner);
        const StorageProcessor::StorageItem root(text, "");
        if (!wave && designer && !borrowed->Active && FindDirectChild(root, kDesignerTag))
            borrowed->Borrow(*designer);
        TextToChain(owner, text, wave);
        Rebuild(rebuild);
    };
    hooks.RenderDesignerFunc = [&owner, borrowed]() -> std::vector<double>
    {
        DeviceManager* designer = DesignerOf(owner);
        if (!designer) return {};
        std::vector<double> cycle = PelvonarWaveSelector::RenderDesignerCycle(*designer);
        borrowed->GiveBack(*designer);
        return cycle;
    };
}

} // namespace ZADRIX::WaveDesigner
