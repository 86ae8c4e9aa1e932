/*
 * Serves one file path to other X clients as a selection owner. Own claims the selection for the
 * path and checks the server granted it. Answer then replies to each SelectionRequest by writing
 * the requested form onto the requestor's property and sending SelectionNotify. After Drop or a
 * failed Own, every request is refused.
 */
#include "framework/x11/x11_selection.h"

#include "framework/platform/file_uri.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace ZADRIX
{

X11FileSelection::X11FileSelection(Display* display, unsigned long owner, const char* selection, Forms forms)
    : mDisplay(display), mOwner(owner), mSelection(XInternAtom(display, selection, False)),
      mTargets(XInternAtom(display, "TARGETS", False)),
      mUriList(XInternAtom(display, "text/uri-list", False)),
      mGnome(XInternAtom(display, "x-special/gnome-copied-files", False)),
      mUtf8(XInternAtom(display, "UTF8_STRING", False)), mForms(forms)
{
}

bool X11FileSelection::Own(const std::string& absolutePath)
{
    mPath.clear();
    // A failed Own leaves mPath cleared, so it also ends any earlier offer.
    if (FilePathToUri(absolutePath).empty()) return false;
    XSetSelectionOwner(mDisplay, mSelection, mOwner, CurrentTime);
    // XSetSelectionOwner reports no result, so the owner is read back to learn whether the claim
    // took.
    if (XGetSelectionOwner(mDisplay, mSelection) != mOwner) return false;
    mPath = absolutePath;
    return true;
}

void X11FileSelection::Answer(const XEvent& event) const
{
    const XSelectionRequestEvent& r = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // A property of None in the reply is a refusal; it stays so unless a form is written below.
    reply.xselection.property = None;
    // Old clients name no property: the target's name then serves as one.
    const Atom prop = r.property != None ? r.property : r.target;
    const bool allForms = mForms == Forms::kFileManagerForms;
    if (r.selection == mSelection && !mPath.empty())
    {
        const std::string uri = FilePathToUri(mPath);
        if (r.target == mTargets)
        {
            std::vector<Atom> targets{mTargets, mUriList};
            // With kUriList, only TARGETS and text/uri-list are listed, and only those are served
            // below.
            if (allForms) targets.insert(targets.end(), {mGnome, mUtf8});
            XChangeProperty(mDisplay, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets.data()),
                            static_cast<int>(targets.size()));
            reply.xselection.property = prop;
        }
        else if (r.target == mUriList || (allForms && (r.target == mGnome || r.target == mUtf8)))
        {
            // The uri-list form is the URI plus CRLF, the gnome form is "copy" and a newline
            // before the URI, and UTF8_STRING is the bare path.
            const std::string text = r.target == mUriList ? uri + "\r\n"
                                     : r.target == mGnome ? "copy\n" + uri
                                                          : mPath;
            XChangeProperty(mDisplay, r.requestor, prop, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
            reply.xselection.property = prop;
        }
    }
    // A refusal is sent too, so the requestor is not left waiting.
    XSendEvent(mDisplay, r.requestor, False, NoEventMask, &reply);
    XFlush(mDisplay);
}

} // namespace ZADRIX
