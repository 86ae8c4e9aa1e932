// The plug-in class the host creates per instrument slot. It holds the main
// object and forwards every host call to it.
#pragma once

#include "framework/shell/iplug_vst3.h"
#include "plugin/zadrix_pelvonar.h"

namespace ZADRIX
{

class PelvonarRezi final : public IPlugVST3
{
  public:
    PelvonarRezi();
    ~PelvonarRezi() override;

    // The host's ends of the offline waits as the block comes in: one that comes after ends the
    // block's wait, also before the wait begins.
    void OnBlockEntered() noexcept override;
    void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override;
    void ProcessMidiMsg(const IMidiMsg& msg) override;
    void OnBypassFadedOut() noexcept override;
    // An offline block plays the sound in force: everything asked for before it that changes the
    // sound (an edit, an undo, a restore, a preset, the tempo where the block takes it, a new length),
    // rendered. It waits until the idle side has made it sound, for as long as that work makes
    // progress, and no longer than the host keeps processing: a block whose wait the host ended
    // plays nothing. Where the idle passes run on this very thread (the editor's run loop), it runs
    // them here.
    bool BeforeOfflineBlock(bool noteStarts) override;
    void OnParamChange(int paramIdx, EParamSource source, int sampleOffset) override;
    void OnParamChangeUI(int paramIdx, EParamSource source) override;
    void OnIdle() override;
    void OnActivate(bool active) override;
    void OnProcessingChanged(bool processing) override;
    // The host is done with the instance: a block that waits goes on no longer.
    Steinberg::tresult PLUGIN_API terminate() override;
    // The state calls read the published text through its triple buffer and queue restores under
    // the hand-over's own lock; parameters are atomics. They never wait for an idle pass, so a
    // host's save or restore is answered while a long load runs.
    bool StateCallsWaitForIdle() const override { return false; }
    bool SerializeState(IByteChunk& chunk) const override;
    // The state text (a 32-bit length and its bytes), then the parameters.
    int ReadHostChunk(const IByteChunk& chunk, int startPos, EChunkRead mode) override;
    bool ConstrainEditorResize(int& width, int& height) const override;
    bool OnHostRequestingSupportedViewConfiguration(int width, int height) override;

    // The next editor gets the whole main window attached again.
    void OnUIClose() override;

    // Null until the main object's Construct has returned.
    ZadrixPelvonar* GetMain() const { return mMain; }

  private:
    ZadrixPelvonar mMainObject;
    ZadrixPelvonar* mMain = nullptr;
    LoadWait::Entry mBlockEntry; // the current block's: audio thread only
};

// Creates one instance (the factory's creation function).
IPlugVST3* MakePlug();

} // namespace ZADRIX
