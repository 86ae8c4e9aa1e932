// The stored element of a device: the common part every device has, then the type's own part.

#include <algorithm>

#include "devices/chain/device_manager.h"
#include "devices/chain/pelvonar_device.h"
#include "devices/chain/stored_values.h"
#include "foundation/number_text.h"

namespace ZADRIX
{

namespace
{

// The element without the span its direct children of the tag cover (from the first one's start to
// the last one's end), read in place: what reading its text with that span cut out would give.
void LeaveOut(StorageProcessor::StorageItem& element, const std::string& childTag)
{
    bool any = false;
    int32_t first = 0, last = 0;
    for (const auto& child : element.children)
    {
        if (child->tag != childTag) continue;
        first = any ? std::min(first, child->start) : child->start;
        last = any ? std::max(last, child->end) : child->end;
        any = true;
    }
    if (!any || !(element.start < first && last < element.end)) return;
    std::erase_if(element.children, [first, last](const std::shared_ptr<StorageProcessor::StorageItem>& child)
                  { return child->start >= first && child->end <= last; });
}

// The element of the index-th lane (from 0) with the tag among the lanes' elements: lanes that share a
// tag read its elements in the order they stand. An empty element counts as missing.
const StorageProcessor::StorageItem* FindLaneElement(const StorageProcessor::StorageItem& lanes,
                                                     const std::string& tag, std::size_t index)
{
    const std::string key = "<" + tag + ">";
    for (const auto& child : lanes.children)
        if (child && child->tag == key && index-- == 0)
            return child->GetValueLength(false) > 0 ? child.get() : nullptr;
    return nullptr;
}

} // namespace

std::size_t PelvonarDevice::SameNameLanesBefore(std::size_t index) const
{
    std::size_t count = 0;
    const DeviceAutomation* lane =
        index < mDeviceAutomations.size() ? mDeviceAutomations[index].get() : nullptr;
    for (std::size_t i = 0; lane && i < index; ++i)
        if (mDeviceAutomations[i] && mDeviceAutomations[i]->Name == lane->Name) ++count;
    return count;
}

std::string PelvonarDevice::mDeviceToString(const StopCheck& stop)
{
    std::string text = MakeStorageString("IsSelected", NumToString(DeviceIsSelected()));
    text += MakeStorageTextString("DeviceID", mDeviceID);
    text += MakeStorageString("DeviceSignalLength", NumToString(GetSignalLength()));

    std::string lanes;
    for (const auto& lane : mDeviceAutomations)
    {
        if (lane) lanes += MakeStorageString(lane->Name, lane->DeviceAutomationToString(stop));
        if (stop.Raised()) return text;
    }
    lanes += mUnknownLaneText;

    std::string options = MakeStorageString("DeviceAutomations", lanes);
    options += MakeStorageString("DrawAdjuster", mOscillogramAdjuster.DrawAdjusterToString(-1));
    options += MakeStorageString("OSCColorIndex", NumToString(mOSCColorIndex));
    options += MakeStorageString("IsPinned", NumToString(mIsPinned));
    options += MakeStorageString("DeviceIsOn", NumToString(mDeviceIsOn));
    options += MakeStorageString("DeviceIsSolo", NumToString(mDeviceIsSolo));
    options += MakeStorageString("DeviceIsCollapsed", NumToString(mCollapseState));
    options += MakeStorageString("SidePanelIsOpen", NumToString(mSidePanelIsOpen));
    options += MakeStorageString("SidePanelWidthPerc", NumToString(mSidePanelWidthPerc));
    options += MakeStorageString("DeviceViews", mViews.ViewsToString());
    options += MakeStorageString("DeviceInactiveWeight", NumToString(mInactiveWeight));
    text += MakeStorageString("QX-GeneralOptions", options);

    // The common part goes before the type's own, which (a long curve) is not copied again.
    std::string own = StoppableDeviceToString(stop);
    own.insert(0, text);
    return own;
}

void PelvonarDevice::mStringToDevice(const StorageProcessor::StorageItem& item, const std::string& text)
{
    bool selected = false;
    ReadStoredFlag(item, text, "IsSelected", selected);

    if (const auto* id = FindDirectChild(item, "DeviceID"))
        mDeviceID = id->GetValue(text, false, false);
    else
        mDeviceID = NewDeviceID();

    if (const auto* options = FindDirectChild(item, "QX-GeneralOptions"))
    {
        if (const auto* lanes = FindDirectChild(*options, "DeviceAutomations"))
        {
            for (std::size_t i = 0; i < mDeviceAutomations.size(); ++i)
                if (DeviceAutomation* lane = mDeviceAutomations[i].get())
                    if (const auto* element = FindLaneElement(*lanes, lane->Name, SameNameLanesBefore(i)))
                        lane->StorageItemToDeviceAutomation(*element, text);
            if (mKeepUnknownLanes)
            {
                mUnknownLaneText.clear();
                for (const auto& element : lanes->children)
                {
                    bool known = false;
                    for (const auto& lane : mDeviceAutomations)
                        known = known || (lane && element->GetTagName() == lane->Name);
                    if (!known) mUnknownLaneText += WellFormedElement(*element, text);
                }
            }
        }

        // The frame indexes its swatches and collapse states with these: a stored value out of
        // range falls back to the first.
        int index = 0;
        if (ReadStoredInt(*options, text, "OSCColorIndex", index))
            mOSCColorIndex = index >= 0 && index < kOscillogramColorCount ? index : 0;
        if (const auto* adjuster = FindDirectChild(*options, "DrawAdjuster"))
            mOscillogramAdjuster.StringToDrawAdjuster(*adjuster, text);
        ReadStoredFlag(*options, text, "IsPinned", mIsPinned);
        ReadStoredFlag(*options, text, "DeviceIsOn", mDeviceIsOn);
        ReadStoredFlag(*options, text, "DeviceIsSolo", mDeviceIsSolo);
        int collapse = 0;
        if (ReadStoredInt(*options, text, "DeviceIsCollapsed", collapse))
            mCollapseState = collapse >= 0 && collapse < kCollapseStateCount ? collapse : 0;
        ReadStoredFlag(*options, text, "SidePanelIsOpen", mSidePanelIsOpen);
        ReadStoredFloat(*options, text, "SidePanelWidthPerc", mSidePanelWidthPerc);
        if (const auto* views = FindDirectChild(*options, "DeviceViews")) mViews.StringToViews(*views, text);
        ReadStoredFloat(*options, text, "DeviceInactiveWeight", mInactiveWeight);
    }

    // The type's own reader sees neither the children's elements nor the common options: its element,
    // read in place, without them. A device kept as it was stored leaves them out itself and keeps
    // whatever stands between its elements, so it reads its element as it stands.
    if (mKeepUnknownLanes)
        StorageItemToDevice(item, text);
    else
    {
        StorageProcessor::StorageItem own = item;
        LeaveOut(own, "<Children>");
        LeaveOut(own, "<QX-GeneralOptions>");
        StorageItemToDevice(own, text);
    }

    if (selected && mDeviceManager) mDeviceManager->SelectDevice(this, true, true);
}

void PelvonarDevice::ReadStoredMixAndCurve(const StorageProcessor::StorageItem& own, const std::string& text,
                                           const char* mixTag, BezierChain& curve)
{
    double mix = 0.0;
    // Older texts kept the mix outside the lanes; set without the shown-unit conversion, as a
    // load is no edit.
    if (mMixVolLane && ReadStoredNumber(own, text, mixTag, mix)) mMixVolLane->Changer.SetValue(mix, false);
    if (const auto* stored = FindDirectChild(own, "BezierChain"))
        curve.StorageItemToPointChain(*stored, text, false, true, true);
}

} // namespace ZADRIX
