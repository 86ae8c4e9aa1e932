#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "curves/data_pixel_bridge.h"
#include "ui/image_manager.h"
#include "ui/plane.h"
#include "ui/tables/var_table.h"

namespace ZADRIX
{

// The panel that credits the libraries the product is built on: a table of
// items. In mini mode a compact strip shows the items meant for it side by side
// (a logo, or the name); a click there opens full mode, a list of rows of
// name, web page and licence, where a click opens the row's page in the web
// browser. When the pointer leaves the panel it returns to mini mode; the
// owner hears of every switch through Func_MiniModeSwitch.
class LibCredits
{
  public:
    class Credit : public Plane
    {
      public:
        void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                       const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
        void RemoteFunctions();

        // The address column of a row drawn in rect, and the part of the row
        // the pointer lights up.
        static IRECT ContentRect(const IRECT& rect);
        static IRECT LinkColumn(const IRECT& rect);

        Hub* CreditHub = nullptr;
        std::string Name = "LibName";
        std::string Link = "https://pelvonar.invalid/credits";
        std::string License = "License";
        ImageManager::Image* Logo = nullptr; // not owned
        bool ShowInMini = true;
        bool ShowInFull = true;
        VarTable* Table = nullptr;   // the owning panel's table; not owned
        LibCredits* Panel = nullptr; // not owned

      private:
        void DrawCredit(IGraphics& g, IControl& c, const IRECT& r);
    };

    // One credited library as this build ships it: its licence as Debian's
    // copyright file for the package states it.
    struct Library
    {
        const char* Name;
        const char* Link;
        const char* License;
        bool ShowInMini;
        bool ShowInFull;
    };
    // The libraries and fonts this build ships, then "[...]" for mini mode.
    static const std::vector<Library>& ShippedLibraries();

    LibCredits();
    ~LibCredits();
    LibCredits(const LibCredits&) = delete;
    LibCredits& operator=(const LibCredits&) = delete;

    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    void AddCredit(const std::string& name, const std::string& link, const std::string& license,
                   ImageManager::Image* logo, bool showInMini, bool showInFull);
    // Adds every shipped library and starts in mini mode.
    void AddShippedCredits();
    void SetMiniMode(bool mini);
    // Places the view and sizes the items for the mode; repaints when the
    // layout changed.
    void UpdateItemsSize();
    // The items in table order.
    std::vector<std::shared_ptr<Credit>> Credits() const;

    Hub* CreditsHub = nullptr;
    VarTable Table;
    bool MiniMode = false;
    std::function<void(bool)> Func_MiniModeSwitch = [](bool) {};
    PlaneStyle MiniStyle;
    PlaneStyle FullStyle;

  private:
    struct LayoutState
    {
        std::array<double, 5> View{}; // Z, PSP, PEP, DS, DE
        IRECT Rect;
        float RowHeight = 0.f;
        std::vector<IRECT> Rows;
        std::vector<bool> Hidden;
        bool Mini = false;
        bool operator==(const LayoutState&) const = default;
    };
    LayoutState CurrentLayout() const;
    float Extent() const;
    IRECT BridgeRect() const;

    LayoutState LastLayout;
    bool LayoutKnown = false;
};

} // namespace ZADRIX
