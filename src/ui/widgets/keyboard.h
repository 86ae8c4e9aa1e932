#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"
#include "theme/zadrix_color.h"
#include "ui/plane.h"
#include "ui/plane_style.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class DataPixelBridge;

// A colour whose four components hold the lowest int: "use the style's colour".
inline constexpr IColor kUnsetColor{INT_MIN, INT_MIN, INT_MIN, INT_MIN};
inline bool IsUnsetColor(const IColor& c)
{
    return c.A == INT_MIN && c.R == INT_MIN && c.G == INT_MIN && c.B == INT_MIN;
}

// A strip of piano keys beside a zoomable data view: the bridge's whole data
// range spans the keys from half a semitone below the first to half a
// semitone above the last, so a curve point and the key beside it share a
// pitch. The keyboard marks the pressed key and remembers the key slot under
// the mouse; owners read LastKeySlot, the pressed flags and XYToKeySlot.
class KeyBoard
{
  public:
    struct Key
    {
        double Note = 0.0;          // MIDI note number (69: the concert-pitch A)
        IColor Color = kUnsetColor; // fill of this key; unset: the style's
        IColor PressedColor = kUnsetColor;
        bool Pressed = false;
    };

    struct Settings
    {
        bool Active = true;       // draw with ActiveStyle and show pressed keys
        int32_t Orientation = 90; // degrees; see GetKeyRect
        ZadrixColor LabelColor{IColor(255, 0x00, 0xBA, 0xBA)};
        ZadrixColor LabelBackgroundColor{IColor(255, 0x0F, 0x0E, 0x2C)};
        // Shades 1 to 4: white keys, black keys, pressed keys, the gaps between keys.
        PlaneStyle ActiveStyle;
        PlaneStyle InactiveStyle;

        Settings();
    };

    // The fixed frequency labels of the scale over the keys.
    struct FrequencyLabel
    {
        double Hertz;
        const char* Text;
    };
    static const std::vector<FrequencyLabel>& FrequencyLabels();

    KeyBoard();
    KeyBoard(const KeyBoard&) = delete;
    KeyBoard& operator=(const KeyBoard&) = delete;

    // The arguments are those of Plane::ConstructAndRegister.
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    void RemoteFunctions();

    // One key's rectangle in the strip. White keys take seven places per octave
    // (the full depth), black keys twelve (0.618034 of the depth, over the white ones);
    // with equal slots every note takes one of n equal bands.
    IRECT GetKeyRect(const IRECT& strip, double note, int orientation, bool equalSlots) const;
    // The index of the key whose note band lies under the point, clamped to the keys.
    int XYToKeySlot(float x, float y) const;
    // The keys' strip: the plane's rectangle, along the bridge's axis the pixels
    // of data positions 0 and N.
    IRECT GetStrip() const;

    void DrawKeyboard(IGraphics& g, const IRECT& strip, int orientation);
    void DrawPressedKeysOverlay(IGraphics& g, const IRECT& strip, int orientation);

    static bool IsBlackNote(double note);
    // Hertz of a note value: note 69 is the concert pitch.
    static double NoteFrequency(double note, double concertPitch);
    // The labels whose frequency lies within the keys, with the fraction of the
    // strip (from the low end) at which each stands.
    std::vector<std::pair<const FrequencyLabel*, double>> VisibleLabels(double concertPitch) const;

    Hub* KeyBoardHub = nullptr;
    Plane KeyBoardPlane;
    Settings KeyBoardSettings;
    std::vector<Key> Keys;
    double NoteOffset = 0.0; // semitones the drawn keys are moved by
    int32_t LastKeySlot = -1;
    DataPixelBridge* Bridge = nullptr; // not owned

  private:
    void PressAt(float x, float y);
    void ReleaseAll(bool forget);
    void Draw(IGraphics& g, const IRECT& planeRect);
    const PlaneStyle& ChosenStyle() const;
    IColor KeyFill(const Key& key) const;
    double ConcertPitch() const;
    bool Horizontal(int orientation) const;
};

} // namespace ZADRIX
