// One file served on an X selection: the owner side of copy and paste (CLIPBOARD)
// and of drag and drop (XdndSelection). Another client asks the owner for TARGETS
// and then for one of the file's forms; the owner answers on its connection.
#pragma once

#include <string>

typedef struct _XDisplay Display;
union _XEvent;

namespace ZADRIX
{

class X11FileSelection
{
  public:
    // The forms a requester may ask for, besides TARGETS.
    enum class Forms
    {
        kUriList,         // text/uri-list only (a drag's drop target reads this)
        kFileManagerForms // text/uri-list, x-special/gnome-copied-files and UTF8_STRING (the path)
    };

    // owner: the window that owns the selection on display's connection.
    X11FileSelection(Display* display, unsigned long owner, const char* selection, Forms forms);

    // Takes the selection for the file; false for a path that is not absolute or when
    // the server gave the selection to another client.
    bool Own(const std::string& absolutePath);
    // The selection went to another client, or the file is no longer offered.
    void Drop() { mPath.clear(); }
    bool Owns() const { return !mPath.empty(); }
    unsigned long Selection() const { return mSelection; }

    // Answers a SelectionRequest event: TARGETS, or the file in a form it serves, when
    // the request is for this selection while a file is served; a refusal otherwise.
    void Answer(const _XEvent& selectionRequest) const;

  private:
    Display* mDisplay;
    unsigned long mOwner;
    unsigned long mSelection, mTargets, mUriList, mGnome, mUtf8;
    Forms mForms;
    std::string mPath; // empty while nothing is served
};

} // namespace ZADRIX
