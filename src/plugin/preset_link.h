// The preset manager inside the instance: what a state load brings for it (the work preset, the
// browser's folders and the factory-preset mode) and what it keeps for the next save, and the sound
// it picks. Its browser lives on the options panel's presets page, its strip in the menu.
#pragma once

#include <memory>
#include <string>

namespace ZADRIX
{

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
    // Before a save writes the state it stores: the work preset the save has just bound is the
    // one the state carries. A binding a load left for the next pass is replaced, as the save came
    // after it.
    void KeepWorkPreset();
    // The browser and the strip leave the closing editor.
    void Release();
    // Before the instrument goes back to its initial sound: no preset is selected or worked on.
    void DetachForReset();

  private:
    void TakeRestoredValues();
    void KeepValues();
    // A refused load's notice lasts while the instrument stands on the undo step it stood on when
    // the load was refused: an edit, an undo or redo, another compare slot or a load moves it on.
    void EndNoticeOnceTheSoundMoves();

    ZadrixPelvonar& Main;
    // The manager's values as the settings last held them: a difference is a state load's.
    std::string Record, Root, Current;
    int Mode = -1;
    // The notice last seen and the step it stands on (held weakly: a step the history let go of is
    // not kept for it).
    std::string NoticeSeen;
    std::weak_ptr<const std::string> NoticeStep;
};

} // namespace ZADRIX
