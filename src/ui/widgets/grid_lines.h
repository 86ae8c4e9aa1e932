#pragma once

#include <string>
#include <vector>

#include "foundation/time_text.h"
#include "framework/graphics/igraphics_structs.h"
#include "ui/plane.h"

namespace ZADRIX
{

struct Hub;
class IGraphics;
class DataPixelBridge;

// A musical time grid over a zoomable data view: vertical lines at bars,
// beats, sixteenths or finer or coarser power-of-two fractions of a bar, the
// finest whose lines stay GridSpacing pixels apart; labels with each labelled
// line's bar.beat.sixteenth and its time, thinned so they never overlap; and a
// floating label with the time under the pointer. A bar is four beats.
//
// The floating label is drawn whenever its plane is, at the pointer; it asks
// for a repaint of its own only when its box, its text or its hidden state
// changed, so a still editor stays still.
class GridLines
{
  public:
    struct GridLine
    {
        double Pixel = 0.0;        // along the bridge's axis
        double DataPosition = 0.0; // time-line position minus origin, samples
        double Position = 0.0;     // time-line position, samples (a grid point)
        int Index = 0;             // Position / grid length, nearest
        double Sixteenths = 0.0;   // the line's position in sixteenths of a bar
        bool OnSixteenth = false;
        bool Labelled = false;
        IRECT LabelRect;
    };

    struct Settings
    {
        bool Automatic = true; // choose the grid from the zoom at every calculation
        bool Visible = true;
        IColor LabelColor{255, 255, 255, 255};
        IColor LineColor{255, 255, 255, 255}; // alpha scaled per line category
        IBlend LineBlend{EBlend::Default, 1.f};
        IBlend LabelBlend{EBlend::Default, 1.f};
        float MinorWidth = 0.2f;
        float BeatWidth = 0.4f;
        float BarWidth = 1.0f;
        float LabelHeight = 50.f; // the label band at the top, pixels
        bool ExtendRight = true;  // run to the plane's edges rather than the data's
        bool ExtendLeft = true;
        ClockUnits LargestClockUnit = Hours;
        ClockUnits SmallestClockUnit = Minutes;
        bool ClockLabels = true; // clock texts rather than "<n> ms"
        bool FlyLabel = true;
        IColor FlyLabelTextColor{255, 0x6B, 0x67, 0x95}; // "#6B6795"
        IColor FlyLabelBGColor{255, 0x14, 0x11, 0x3A};   // "#14113A"
    };

    // The most lines one calculation makes; a fixed grid far finer than the
    // view would otherwise ask for millions of lines.
    static constexpr size_t kMaxLines = 1 << 16;

    GridLines();
    GridLines(const GridLines&) = delete;
    GridLines& operator=(const GridLines&) = delete;

    void Construct(DataPixelBridge* bridge, double* origin, Hub* hub, const std::string& name, int paramIdx,
                   const IRECT* rect, const PlaneStyle* style, LayoutRect* parent, bool registerNode,
                   bool reserved);
    // Recomputes grid and lines; force chooses the grid from the zoom even when not automatic.
    void Calculate(bool force);
    // The automatic choice; returns numerator / denominator.
    double SetCurrentSmallestGrid();
    void SetDataStartAndEnd();
    void PrepareLine(GridLine& line, double position, bool unused);
    void SetLabelDrawBreak();
    void Draw(IGraphics& g);
    void RemoteFunctions();

    // "bar.beat.sixteenth" of a position in sixteenths (bar alone without full).
    static std::string GridNum1_16ToGridNum1_1(double sixteenths, bool full);
    // The time text of a line at a time-line position.
    std::string LineTimeText(double position) const;
    // The floating label's text for a pointer at pixel x along the axis.
    std::string FlyLabelText(float x) const;

    Hub* GridHub = nullptr;
    Plane GridPlane;
    Plane FlyLabelPlane;
    DataPixelBridge* Bridge = nullptr; // not owned
    double* Origin = nullptr;          // the owner's time-line position of data 0, samples
    double GridSpacing = 20.0;         // pixels; see Calculate and the resize rule
    double GridLength = 0.0;           // samples per grid step
    double GridNumerator = 1.0;
    double GridDenominator = 1.0;
    Settings GridSettings;
    std::vector<GridLine> Lines;
    double DataStart = 0.0, DataEnd = 0.0, DataSpan = 0.0;
    double LabelNumerator = 1.0, LabelDenominator = 1.0;

  private:
    struct FlyLabelState
    {
        bool Hidden = true;
        bool Shown = false;
        IRECT Box;
        std::string Text;
        bool operator==(const FlyLabelState&) const = default;
    };

    double BarLength() const;
    double DataSize() const;
    double StartPixel() const;
    double EndPixel() const;
    // The data fraction at pixel c along the axis (0 without a span).
    double Fraction(double c) const;
    void OnGridResize();
    void DrawFlyLabel(IGraphics& g);

    FlyLabelState DrawnFlyLabel;
};

} // namespace ZADRIX
