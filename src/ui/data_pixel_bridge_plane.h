// The plane through which a DataPixelBridge sees the user: its layout rectangle is
// the bridge's rectangle and its pointer events drive the bridge. The bridge
// itself stays headless in curves/.
#pragma once

#include <memory>
#include <string>

#include "curves/data_pixel_bridge.h"
#include "ui/layout_manager.h"

namespace ZADRIX
{

struct Hub;
struct PlaneStyle;
class Plane;

class DataPixelBridgePlane
{
  public:
    // The bridge outlives this plane (its owner declares the bridge first).
    explicit DataPixelBridgePlane(DataPixelBridge& bridge) : Bridge(bridge) {}
    ~DataPixelBridgePlane();
    DataPixelBridgePlane(const DataPixelBridgePlane&) = delete;
    DataPixelBridgePlane& operator=(const DataPixelBridgePlane&) = delete;

    // Makes the plane, registered under name, points the bridge's rectangle and
    // repaint at it, installs the event handlers and constructs the bridge. The
    // owner attaches BridgePlane.
    void Construct(Hub* hub, const std::string& name, int paramIdx, const IRECT* rect,
                   const PlaneStyle* style, LayoutRect* parent, bool registerNode, bool reserved);
    // Adds the bridge's handlers to the plane's remote callback lists.
    void RemoteFunctions();

    DataPixelBridge& Bridge;
    // Transparent over what the bridge maps; receives the pointer events.
    std::shared_ptr<Plane> BridgePlane;
};

} // namespace ZADRIX
