// Pure mappings from X11 input to the graphics layer's records.
#pragma once

#include "framework/graphics/igraphics_structs.h"

#include <string>
#include <vector>

namespace ZADRIX
{

// Virtual key code of an X keysym (letters by their upper-case code); 0 when it has
// none. Outside text entry BackSpace also reports Delete (46): the key labelled
// "delete" on the keyboards the editor's shortcuts were made for is a backspace.
int KeySymToVK(unsigned long keysym, bool inTextEntry);

// Modifiers of an X event state mask. `button` is the button the event is about (0
// for motion, which takes the held buttons from the mask). Super + button 1 stands in
// for a Command-click: it reports both L and R.
IMouseMod MouseModFromState(unsigned int state, unsigned int button);

// The key modifiers of a key event's state mask.
void KeyModsFromState(unsigned int state, bool& shift, bool& control, bool& alt);

// Local file paths of a text/uri-list, in order: comment lines and non-file URIs are
// dropped, percent-escapes decoded, an empty or "localhost" host accepted.
std::vector<std::string> FilePathsFromUriList(const std::string& uriList);

} // namespace ZADRIX
