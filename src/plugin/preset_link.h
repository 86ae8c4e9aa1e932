// The preset manager inside the instance: what a state load brings for it (the work preset, the
// browser's folders and the factory-preset mode) and what it keeps for the next save, the sound it
// picks, and its page in the editor until the main window's options panel holds it.
#pragma once

#include <string>

#include "ui/plane.h"
#include "ui/widgets/button.h"

namespace ZADRIX
{

class IGraphics;
class ZadrixPelvonar;

class PresetLink
{
  public:
    explicit PresetLink(ZadrixPelvonar& main) : Main(main) {}
    PresetLink(const PresetLink&) = delete;
    PresetLink& operator=(const PresetLink&) = delete;

    // After the preset manager is constructed: the settings the state writes start as its own.
    void Construct();
    // The idle step's preset work: a restored state's preset values reach the manager, the
    // manager's idle work runs, a picked preset's sound is loaded at once and the manager's
    // values go back to the settings the state writes.
    void OnIdle();
    // The first and last step of OnIdle alone: a load applied outside the idle step publishes
    // the preset values the manager takes from it.
    void Exchange();
    // The strip on top of the newly opened editor and the page's button; the browser itself is
    // attached only while its page is open.
    void Attach(IGraphics& g);
    void Release();
    void ShowPage(bool show);
    bool PageShown() const { return Shown; }

    Plane Backdrop;
    Button OpenButton;
    Button BackButton;

  private:
    void TakeRestoredValues();
    void KeepValues();
    void LayOut(float w, float h);

    ZadrixPelvonar& Main;
    IGraphics* Graphics = nullptr;
    bool Shown = false;
    // The manager's values as the settings last held them: a difference is a state load's.
    std::string Record, Root, Current;
    int Mode = -1;
};

} // namespace ZADRIX
