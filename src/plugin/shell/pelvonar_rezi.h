// The plug-in class the host creates per instrument slot. It holds the main
// object and forwards every host call to it. It is also the delegate the
// graphics layer talks to, so editor edits take the shell's road to the host.
#pragma once

#include "framework/graphics/ig_editor_delegate.h"
#include "framework/shell/iplug_vst3.h"
#include "plugin/zadrix_pelvonar.h"

#include <array>
#include <atomic>

namespace ZADRIX
{

class PelvonarRezi final : public IPlugVST3, public IGEditorDelegate
{
  public:
    PelvonarRezi();
    ~PelvonarRezi() override;

    void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override;
    void ProcessMidiMsg(const IMidiMsg& msg) override;
    void OnParamChange(int paramIdx, EParamSource source, int sampleOffset) override;
    void OnParamChangeUI(int paramIdx, EParamSource source) override;
    void OnIdle() override;
    void OnActivate(bool active) override;
    bool SerializeState(IByteChunk& chunk) const override;
    int UnserializeState(const IByteChunk& chunk, int startPos) override;
    int CheckStateChunk(const IByteChunk& chunk, int startPos) const override;
    bool ConstrainEditorResize(int& width, int& height) const override;
    bool OnHostRequestingSupportedViewConfiguration(int width, int height) override;

    // Both delegates declare these; one implementation serves both.
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    void OnUIOpen() override {}
    // The next editor gets the whole main window attached again.
    void OnUIClose() override;
    void OnHostSelectedViewConfiguration(int width, int height) override;
    double GetParamNormalized(int paramIdx) const override;
    // (x, y) in editor units; the host's menu takes view pixels.
    void PopupHostContextMenuForParam(int paramIdx, float x, float y) override;

    // Null until the main object's Construct has returned.
    ZadrixPelvonar* GetMain() const { return mMain; }

  private:
    void RunDeferredHostChange(int paramIdx);

    ZadrixPelvonar mMainObject;
    ZadrixPelvonar* mMain = nullptr;
    // Host changes that arrived on the audio thread; the main object's
    // OnParamChange (which locks) runs for them on the idle side.
    std::array<std::atomic<bool>, ZadrixPelvonar::kNumParams> mDeferredHostChange{};
};

// Creates one instance (the factory's creation function).
IPlugVST3* MakePlug();

} // namespace ZADRIX
