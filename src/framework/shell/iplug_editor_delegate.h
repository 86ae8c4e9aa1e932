// What an editor sees of the plug-in: parameter edits going out to the host
// and the notifications coming back. The graphics layer builds on this.
#pragma once

#include "framework/shell/iplug_structs.h"

namespace ZADRIX
{

class IEditorDelegate
{
  public:
    virtual ~IEditorDelegate() = default;

    // An editor-side notification of a parameter change (also for host changes,
    // delivered in the next idle pass). Runs on the idle thread.
    virtual void OnParamChangeUI(int paramIdx, EParamSource source) {}
    virtual void OnUIOpen() {}
    virtual void OnUIClose() {}
    // After a host state restore has been applied.
    virtual void OnRestoreState() {}

    // Editor resizing; the defaults accept any size.
    virtual bool ConstrainEditorResize(int& width, int& height) const { return true; }
    virtual bool OnHostRequestingSupportedViewConfiguration(int width, int height) { return true; }
    virtual void OnHostSelectedViewConfiguration(int width, int height) {}

    // A user edit from the editor: store, tell the host (inside a gesture when
    // none is open), then OnParamChange and OnParamChangeUI with kUI.
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue) = 0;
    // Open and close a host gesture around a drag; calls nest per parameter.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;
};

} // namespace ZADRIX
