// The editor mode of our host: opens the plug-in's editor in a top-level X11
// window as a DAW does, runs a host run loop for a while, plays a script of
// mouse and key events into it and saves screenshots.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ZADRIX::Host
{

// args: <bundle> [--seconds S] [--script "step; step; ..."] [--screenshot FILE.png] [--reopen N]
//       [--every-round] (the script in each opening) [--destroy-open] (the instance goes first)
int RunEditor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// One step of an editor script.
struct EditorStep
{
    std::string verb; // move down up drag wheel dbl key resize wait shot
    std::vector<std::string> args;
};

// Splits "verb a b; verb c" into steps; empty steps are skipped.
std::vector<EditorStep> ParseEditorScript(const std::string& script);

} // namespace ZADRIX::Host
