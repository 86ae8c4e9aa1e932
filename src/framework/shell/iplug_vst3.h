// The VST3 face of a plug-in: one object that is component, audio processor,
// edit controller and MIDI mapping at once, as hosts expect of a
// single-component plug-in.
//
// Parameter IDs: 0..NParams()-1 are the plug-in's parameters; kBypassParamID
// is the host's bypass switch; from kMidiProxyFirstID on, one ID per MIDI
// channel and controller (CC 0-127, channel pressure, pitch bend), because
// VST3 delivers those only as parameter changes.
#pragma once

#include "framework/shell/iplug_api_base.h"
#include "framework/shell/iplug_processor.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <vector>

namespace ZADRIX
{

class IPlugVST3 : public IPlugAPIBase,
                  public IPlugProcessor,
                  public Steinberg::Vst::IComponent,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IEditController,
                  public Steinberg::Vst::IEditController2,
                  public Steinberg::Vst::IMidiMapping,
                  public Steinberg::Vst::IProcessContextRequirements
{
  public:
    static constexpr Steinberg::Vst::ParamID kBypassParamID = 0x8000;
    static constexpr Steinberg::Vst::ParamID kMidiProxyFirstID = 0x10000;
    static constexpr int kMidiChannels = 16;
    static constexpr int kMidiProxyControllers = 130; // CC 0-127, channel pressure, pitch bend
    static constexpr int kMaxMidiIn = 2048;
    // Switching bypass on fades the output out over this time, and switching it off during the
    // fade brings it back in at the same pace.
    static constexpr double kBypassFadeMs = 5.0;

    explicit IPlugVST3(const Config& config);
    ~IPlugVST3() override;

    // The editor hook: set by the plug-in (the graphics layer provides the
    // view); createView returns what it makes, or null while it is empty.
    std::function<Steinberg::IPlugView*(IPlugVST3&)> mMakeViewFunc;

    bool IsBypassed() const noexcept { return mBypassed.load(std::memory_order_relaxed); }
    int NumHostParameters() const { return NParams() + 1 + kMidiChannels * kMidiProxyControllers; }

    // ---- FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // ---- IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // ---- IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                            Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type,
                                              Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                              Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    // Shared by IComponent and IEditController (same signature, one guard).
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // ---- IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // ---- IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // ---- IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::TChar* string,
                                                        Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API
    normalizedParamToPlain(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue PLUGIN_API
    plainParamToNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // ---- IEditController2
    Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) override;
    Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;

    // ---- IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex,
                                                              Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    // The host's context and component handler, for the editor layer. Host main thread.
    Steinberg::FUnknown* GetHostContext() const { return mHostContext; }
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const { return mComponentHandler; }

    // The editor view while it is attached (set by the view itself; null otherwise):
    // the host's context menu belongs to a view.
    void SetAttachedView(Steinberg::IPlugView* view) { mAttachedView = view; }

    // An editor view of this plug-in, as the plug-in can end it from its side.
    class ViewLink
    {
      public:
        // Closes the editor if it is open and stops reaching the plug-in: the host's later calls
        // on the view do nothing.
        virtual void ClosePlugSide() = 0;

      protected:
        ~ViewLink() = default;
    };
    // Views come and go on the host's main thread.
    void AddViewLink(ViewLink* view) { mViewLinks.push_back(view); }
    void RemoveViewLink(ViewLink* view) { std::erase(mViewLinks, view); }
    // A host that destroys the plug-in with its editor still open (or a view not yet released):
    // each view closes while the plug-in is whole, and none reaches it afterwards.
    void CloseViews();
    // Shows the host's menu for a parameter at (x, y) in view pixels; nothing when the
    // host has no such menu or no view is attached. Host main thread.
    void PopupHostContextMenu(int paramIdx, float x, float y);
    // The editor's request for that menu, at (x, y) in editor units.
    void PopupHostContextMenuForParam(int paramIdx, float x, float y) override;

  protected:
    void SendToHost(const HostNotification& notification) override;
    // The teardown of a host that destroys the instance while a block is processed (a block that
    // waits offline, which the plug-in has just ended): returns once no block is inside process().
    void WaitForBlocksToLeave() const noexcept;

  private:
    struct PendingMidi
    {
        IMidiMsg msg;
        int order; // arrival order, keeps equal offsets stable under std::sort
    };

    bool IsHostParam(Steinberg::Vst::ParamID id) const
    {
        return id < static_cast<Steinberg::Vst::ParamID>(NParams());
    }
    static bool IsMidiProxy(Steinberg::Vst::ParamID id);
    void UpdateTimeInfo(const Steinberg::Vst::ProcessContext* context) noexcept;
    void ReadParameterChanges(Steinberg::Vst::IParameterChanges* changes, int nFrames) noexcept;
    void ReadInputEvents(Steinberg::Vst::IEventList* events, int nFrames) noexcept;
    // Whether the block's events hold a note-on with a velocity (a note-on of velocity 0 releases).
    bool StartsANote(Steinberg::Vst::IEventList* events) noexcept;
    void AddMidiIn(const IMidiMsg& msg) noexcept;
    void RenderPieces(Steinberg::Vst::ProcessData& data, int nFrames) noexcept;
    // A piece's output under the bypass switch: a fade out once it is on, in again where it went off
    // before the fade ended. True once the fade out has ended in the piece.
    bool FadeForBypass(sample* const* outputs, int n, bool bypassed) noexcept;
    // A message of a block the plug-in processes: it takes the message, or, where a bypass fades out
    // what sounds, a note-on (and later that key's release) passes on to the host unplayed.
    void TakeOrPassOn(const IMidiMsg& msg, bool bypassed) noexcept;
    // Every output channel of the block silent, touching nothing but the host's buffers.
    static void SilenceOutputs(Steinberg::Vst::ProcessData& data, int nFrames) noexcept;
    void WriteMidiOut(Steinberg::Vst::IEventList* events, int nFrames) noexcept;
    void ReleaseHostInterfaces();
    int OutputChannelCount() const;

    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::FUnknown* mHostContext = nullptr;
    Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
    Steinberg::Vst::IComponentHandler2* mComponentHandler2 = nullptr;
    Steinberg::IPlugView* mAttachedView = nullptr; // not owned
    std::vector<ViewLink*> mViewLinks;             // not owned: every live view
    bool mInitialized = false;

    // Processing setup (host's setup thread, never concurrent with process()).
    Steinberg::int32 mSymbolicSampleSize = Steinberg::Vst::kSample32;
    // The mode of the set-up; each block also names its own (Ardour's export names kOffline only
    // in its blocks), and either one's kOffline makes the block offline.
    Steinberg::int32 mProcessMode = Steinberg::Vst::kRealtime;
    Steinberg::Vst::SpeakerArrangement mOutArrangement = Steinberg::Vst::SpeakerArr::kStereo;
    bool mOutBusActive = true;
    bool mActive = false;
    std::vector<sample> mScratch; // 2 silent inputs + 2 outputs, each mBlockSize long
    // process() calls under way, and the guard that counts one.
    std::atomic<int> mBlocksInside{0};
    struct BlockInside
    {
        explicit BlockInside(std::atomic<int>& count) noexcept : Count(count)
        {
            Count.fetch_add(1, std::memory_order_acq_rel);
        }
        ~BlockInside() { Count.fetch_sub(1, std::memory_order_acq_rel); }
        BlockInside(const BlockInside&) = delete;
        BlockInside& operator=(const BlockInside&) = delete;
        std::atomic<int>& Count;
    };

    std::atomic<bool> mBypassed{false};
    // The audio thread's: the output's level under the bypass switch, and whether a bypass has
    // faded it out (the plug-in forgot what sounded, and nothing is processed until it goes off).
    double mBypassLevel = 1.0;
    bool mBypassFadedOut = false;
    // Keys whose note-on passed on during a bypass's fade, by channel and pitch: the plug-in never
    // took them, so their release passes on too.
    std::array<std::bitset<128>, 16> mKeysPassedOn{};
    std::array<PendingMidi, kMaxMidiIn> mMidiIn{};
    int mMidiInCount = 0;
    std::array<PendingMidi, kMaxMidiOut> mMidiOutSorted{};
};

} // namespace ZADRIX
