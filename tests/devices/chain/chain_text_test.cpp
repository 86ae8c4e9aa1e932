// The stored chain: a round trip that gives the same text, the tolerance of the reader, band
// sub-chains, devices whose class comes later, and the wave designer's starting chains.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>

#include "chain_fixture.h"
#include "devices/chain/stored_designer_work.h"
#include "wavetable/wave_table.h"

namespace ZADRIX::test
{
namespace
{

// Loads a "QX-Devices" text the way the state does: through its parsed group.
void Load(DeviceManager& chain, const std::string& text)
{
    // The group is looked up only among the root's direct children. The whole text is passed along
    // with it, since a parsed item is read against the text it came from, as WellFormedContent
    // below also takes both.
    const StorageProcessor::StorageItem root(text, "");
    const StorageProcessor::StorageItem* group = FindDirectChild(root, "QX-Devices");
    chain.StringToDevices(text, group);
}

bool IsNewId(const std::string& id)
{
    // regex_match must match the whole string, so a fresh id is exactly sixteen lowercase hex
    // digits. The fixed stored id used below also matches, which is why the tests check a replaced
    // id by value as well.
    return std::regex_match(id, std::regex("[0-9a-f]{16}"));
}

TEST(ChainText, RoundTripGivesTheSameText)
{
    // The chain touches many stored fields: a curve point on the pan lane, a switched-off child, a
    // grandchild, and a pinned, collapsed, soloed and selected last device with a view that names
    // the generator's id. Comparing the texts written before and after a load then covers each of
    // these fields.
    ChainFixture f;
    auto* g = f.Add<TestGenerator>();
    g->Level = 0.7;
    g->Impulse = true;
    g->mPanLane->SetUseValue(false);
    g->mPanLane->Curve.AddPoint(0.25, 0.8, 0.5, 0.5, false, false, true, {}, {}, true);
    auto* off = f.Add<TestHalfEffect>(g);
    off->mDeviceIsOn = false;
    off->mMixVolLane->Value = 0.3;
    auto* nested = f.Add<TestHalfEffect>(g);
    f.Add<TestHalfEffect>(nested);
    auto* last = f.Add<TestHalfEffect>();
    last->mGainLane->Value = -6.0;
    last->mIsPinned = true;
    last->mCollapseState = 2;
    last->mOSCColorIndex = 3;
    last->mSidePanelIsOpen = true;
    last->mSidePanelWidthPerc = 2.5f;
    last->mInactiveWeight = 0.3f;
    last->mOscillogramAdjuster.IsOn = true;
    last->mViews.List.push_back({g->mDeviceID, g->mOscillogramAdjuster.DrawAdjusterToString(-1)});
    // The false last argument solos this device alone, not its sub-tree, as the soloing cases of
    // the mixing table show.
    f.main.SetDeviceSolo(last, true, false);
    f.main.SelectDevice(last, true, true);
    const std::string text = f.main.DevicesToString();

    ChainFixture reloaded;
    Load(reloaded.main, text);
    // The round-trip check is this equality. A field lost, defaulted or rewritten while reading
    // shows up as a difference in the second written text.
    EXPECT_EQ(reloaded.main.DevicesToString(), text);

    const std::vector<PelvonarDevice*> devices = reloaded.main.GetAllDevices();
    // GetAllDevices lists depth-first: g, off, nested, nested's child, last. So index 4 is the
    // last device, and g's three children include the grandchild under nested.
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(devices[0]->mDeviceID, g->mDeviceID);
    EXPECT_EQ(reloaded.main.GetDeviceChildren(devices[0]).size(), 3u);
    EXPECT_EQ(reloaded.main.GetSelectedDevice(), devices[4]);
    EXPECT_TRUE(reloaded.main.mAnySolo);
    EXPECT_EQ(static_cast<TestGenerator*>(devices[0])->Level, 0.7);
    // 2.5f is exactly representable, so the float compares exactly after being read back.
    EXPECT_EQ(devices[4]->mSidePanelWidthPerc, 2.5f) << "read back";
    for (const PelvonarDevice* device : devices)
        EXPECT_TRUE(device->mNeedsUpdate);
}

TEST(ChainText, LaneTextIsWrittenExactlyAndReadTagByTag)
{
    ChainFixture f;
    auto* effect = f.Add<TestHalfEffect>();
    DeviceAutomation& mix = *effect->mMixVolLane;
    mix.Value = 0.0;
    const std::string text = mix.DeviceAutomationToString();
    // rfind with a start of 0 can only find a match at position 0, so this checks that the lane's
    // text begins with the expected prefix.
    EXPECT_EQ(
        text.rfind(
            "<Value>0</Value><UseValue>1</UseValue><DrawAdjuster><ModeA>1</ModeA><OnWeight>1</OnWeight>"
            "<OffWeight>0.300000011920929</OffWeight><IsOn>0</IsOn><OnLocked>0</OnLocked></DrawAdjuster>"
            "<BezierChain><PointChain>",
            0),
        0u)
        << text;

    // Switching to the curve turns its editing on.
    mix.SetUseValue(false);
    EXPECT_TRUE(mix.mDrawAdjuster.IsOn);

    // Each case resets Value to 0 and UseValue to false before reading. A tag a case leaves out
    // therefore shows as those reset values. For example, "<UseValue>2</UseValue>" gives 0.0 and
    // true.
    struct Case
    {
        const char* name;
        std::string text;
        double value;
        bool useValue;
    };
    const Case cases[] = {
        {"a missing mode keeps the current one", "<Value>0.25</Value>", 0.25, false},
        {"any number but 0 is true", "<UseValue>2</UseValue>", 0.0, true},
        {"an empty value keeps the current one", "<Value></Value><UseValue>0</UseValue>", 0.0, false},
    };
    for (const Case& c : cases)
    {
        mix.Value = 0.0;
        mix.UseValue = false;
        mix.StringToDeviceAutomation(c.text);
        EXPECT_EQ(mix.Value, c.value) << c.name;
        EXPECT_EQ(mix.UseValue, c.useValue) << c.name;
    }

    // Loading never changes what a lane is: names, range, value-only.
    effect->mWidthLane->ValueOnly = true;
    // The lane is set to value-only first, so the checks show that reading a stored UseValue of 0
    // leaves that flag, the lane's name and its range maximum as they were.
    effect->mWidthLane->StringToDeviceAutomation("<Value>50</Value><UseValue>0</UseValue>");
    EXPECT_TRUE(effect->mWidthLane->ValueOnly);
    EXPECT_EQ(effect->mWidthLane->Name, "Width");
    EXPECT_EQ(effect->mWidthLane->Changer.Max, 100.0);
}

TEST(ChainText, ReaderToleranceTable)
{
    // Each case's text is wrapped into a "QX-Devices" group and loaded into a fresh fixture's main
    // or wave-designer chain, then checked by its lambda.
    struct Case
    {
        const char* name;
        ChainKind kind;
        std::string text; // the inner text of a "QX-Devices" group
        std::function<void(DeviceManager&)> check;
    };
    auto count = [](DeviceManager& chain) { return chain.GetAllDevices().size(); };
    // This stored id is sixteen hex digits, so it passes IsNewId too. The cases therefore compare
    // ids against it directly.
    const std::string id = "<DeviceID>00000000000000aa</DeviceID>";
    const Case cases[] = {
        {"a missing id is made new", ChainKind::Main, "<QX-ENV><IsSelected>0</IsSelected></QX-ENV>",
         [](DeviceManager& c) { EXPECT_TRUE(IsNewId(c.GetAllDevices().at(0)->mDeviceID)); }},
        {"an empty id is made new", ChainKind::Main, "<QX-ENV><DeviceID></DeviceID></QX-ENV>",
         [](DeviceManager& c) { EXPECT_TRUE(IsNewId(c.GetAllDevices().at(0)->mDeviceID)); }},
        {"unknown tags are ignored", ChainKind::Main,
         "<QX-ENV><Bogus>1</Bogus><QX-GeneralOptions><Nope>2</Nope><DeviceIsOn>0</DeviceIsOn>"
         "<DeviceAutomations><NoSuchLane><Value>3</Value></NoSuchLane></DeviceAutomations>"
         "</QX-GeneralOptions></QX-ENV>",
         [&](DeviceManager& c)
         {
             // The unknown tags are skipped, but the known DeviceIsOn beside them is still read,
             // so a single device exists and it is off.
             ASSERT_EQ(count(c), 1u);
             EXPECT_FALSE(c.GetAllDevices()[0]->mDeviceIsOn);
         }},
        {"a non-device element inside Children is skipped with all it holds", ChainKind::Main,
         "<QX-ENV><Children><Foo><QX-ENV></QX-ENV></Foo><QX-ENV>" + id + "</QX-ENV></Children></QX-ENV>",
         [&](DeviceManager& c)
         {
             // Foo is not a device, so the QX-ENV inside it is skipped with it. The second device
             // is the following QX-ENV, carrying the stored id.
             ASSERT_EQ(count(c), 2u);
             EXPECT_EQ(c.GetAllDevices()[1]->mDeviceID, "00000000000000aa");
         }},
        {"the main chain refuses a wave design element and its children", ChainKind::Main,
         "<QX-WD><Children><QX-ENV></QX-ENV></Children></QX-WD><QX-ENV>" + id + "</QX-ENV>",
         [&](DeviceManager& c)
         {
             ASSERT_EQ(count(c), 1u);
             EXPECT_EQ(c.GetAllDevices()[0]->mDeviceID, "00000000000000aa");
         }},
        {"the wave-designer chain refuses an oscillator", ChainKind::WaveDesigner,
         "<QX-OSC><Children><QX-ENV></QX-ENV></Children></QX-OSC><QX-WS></QX-WS>",
         [&](DeviceManager& c)
         {
             // The refused oscillator's QX-ENV child goes with it, leaving only the QX-WS element
             // as a device.
             ASSERT_EQ(count(c), 1u);
             EXPECT_EQ(c.GetAllDevices()[0]->mType, PelvonarDevice::kWaveSelector);
         }},
        {"of two devices sharing an id the earlier gets a new one", ChainKind::Main,
         "<QX-ENV><Children><QX-ENV>" + id + "</QX-ENV></Children>" + id + "</QX-ENV>",
         [&](DeviceManager& c)
         {
             // The child's id tag comes first in the text, yet the parent, first in device order,
             // is the one whose id is replaced. The child keeps the stored id.
             ASSERT_EQ(count(c), 2u);
             EXPECT_NE(c.GetAllDevices()[0]->mDeviceID, "00000000000000aa");
             EXPECT_TRUE(IsNewId(c.GetAllDevices()[0]->mDeviceID));
             EXPECT_EQ(c.GetAllDevices()[1]->mDeviceID, "00000000000000aa");
         }},
        {"of several selected the last read is selected", ChainKind::Main,
         "<QX-ENV><IsSelected>1</IsSelected></QX-ENV><QX-ENV></QX-ENV><QX-ENV><IsSelected>1</IsSelected></"
         "QX-ENV>",
         [&](DeviceManager& c) { EXPECT_EQ(c.GetSelectedDevice(), c.GetAllDevices().at(2)); }},
        {"none selected selects the first", ChainKind::Main, "<QX-ENV></QX-ENV><QX-ENV></QX-ENV>",
         [&](DeviceManager& c) { EXPECT_EQ(c.GetSelectedDevice(), c.GetAllDevices().at(0)); }},
        {"a value that is not a number counts as missing", ChainKind::Main,
         "<QX-ENV><QX-GeneralOptions><DeviceIsOn>abc</DeviceIsOn><DeviceInactiveWeight>nan</"
         "DeviceInactiveWeight>"
         "<DeviceAutomations><Width><Value>wide</Value><UseValue>x</UseValue></Width></DeviceAutomations>"
         "</QX-GeneralOptions></QX-ENV>",
         [&](DeviceManager& c)
         {
             // Each unreadable value leaves the field at what a fresh device starts with: on, an
             // inactive weight of 0.5, a width of 100, and the lane using its value.
             const PelvonarDevice* d = c.GetAllDevices().at(0);
             EXPECT_TRUE(d->mDeviceIsOn);
             EXPECT_EQ(d->mInactiveWeight, 0.5f);
             EXPECT_EQ(d->mWidthLane->Value, 100.0);
             EXPECT_TRUE(d->mWidthLane->UseValue);
         }},
        {"indices out of range fall back to the first", ChainKind::Main,
         "<QX-ENV><QX-GeneralOptions><OSCColorIndex>7</OSCColorIndex><DeviceIsCollapsed>-1</"
         "DeviceIsCollapsed>"
         "</QX-GeneralOptions></QX-ENV><QX-ENV><QX-GeneralOptions><OSCColorIndex>4</OSCColorIndex>"
         "<DeviceIsCollapsed>2</DeviceIsCollapsed></QX-GeneralOptions></QX-ENV>",
         [&](DeviceManager& c)
         {
             // A colour index of 7 and a collapse state of -1 are outside their ranges and become
             // 0. The values 4 and 2 lie inside their ranges and are kept.
             EXPECT_EQ(c.GetAllDevices().at(0)->mOSCColorIndex, 0);
             EXPECT_EQ(c.GetAllDevices().at(0)->mCollapseState, 0);
             EXPECT_EQ(c.GetAllDevices().at(1)->mOSCColorIndex, 4);
             EXPECT_EQ(c.GetAllDevices().at(1)->mCollapseState, 2);
         }},
        {"an element holding only its payload", ChainKind::Main,
         "<QX-OSC><TestLevel>0.25</TestLevel></QX-OSC>",
         [&](DeviceManager& c)
         {
             // An element with no general options or id still builds a device: its payload tag is
             // read, it gets a fresh id, and it keeps its three lanes.
             auto* g = static_cast<TestGenerator*>(c.GetAllDevices().at(0));
             EXPECT_EQ(g->Level, 0.25);
             EXPECT_TRUE(IsNewId(g->mDeviceID));
             EXPECT_EQ(g->mDeviceAutomations.size(), 3u);
         }},
        {"a child's tags never reach its parent", ChainKind::Main,
         "<QX-OSC><Children><QX-OSC><IsSelected>1</IsSelected><TestLevel>0.9</TestLevel>" + id +
             "</QX-OSC></Children><TestLevel>0.3</TestLevel></QX-OSC>",
         [&](DeviceManager& c)
         {
             // The child's Level, id and selection stay with the child. The parent gets its own
             // TestLevel of 0.3, a fresh id, and is not selected.
             ASSERT_EQ(count(c), 2u);
             EXPECT_EQ(static_cast<TestGenerator*>(c.GetAllDevices()[0])->Level, 0.3);
             EXPECT_NE(c.GetAllDevices()[0]->mDeviceID, "00000000000000aa");
             EXPECT_EQ(c.GetSelectedDevice(), c.GetAllDevices()[1]);
         }},
        {"nesting beyond the bound is not read", ChainKind::Main,
         []
         {
             // Forty wraps around one element make 41 levels. Only kMaxNestingDepth of them are
             // built.
             std::string text = "<QX-ENV></QX-ENV>";
             for (int i = 0; i < 40; ++i)
                 text = "<QX-ENV><Children>" + text + "</Children></QX-ENV>";
             return text;
         }(),
         [&](DeviceManager& c)
         { EXPECT_EQ(count(c), static_cast<std::size_t>(DeviceManager::kMaxNestingDepth)); }},
    };
    for (const Case& c : cases)
    {
        ChainFixture f;
        DeviceManager& chain = c.kind == ChainKind::Main ? f.main : f.designer;
        // MakeStorageString wraps the case's inner text in the group's tag, so Load finds
        // "QX-Devices" as a direct child of the root.
        Load(chain, MakeStorageString("QX-Devices", c.text));
        SCOPED_TRACE(c.name);
        c.check(chain);
    }
}

TEST(ChainText, EveryBandKeepsItsDevices)
{
    ChainFixture f;
    f.Add<TestGenerator>();
    // Band 0 gets one effect with mix 0.25. Band 1 gets one with mix 0.75 and a child under it, so
    // the mix values tell which band each device was read into.
    auto* split = f.Add<TestBandSplit>();
    split->ShowBand(0);
    auto* low = f.Add<TestHalfEffect>(split);
    low->mMixVolLane->Value = 0.25;
    split->ShowBand(1);
    auto* high = f.Add<TestHalfEffect>(split);
    high->mMixVolLane->Value = 0.75;
    f.Add<TestHalfEffect>(high);
    const std::string text = f.main.DevicesToString();
    // Band 1 was the last one shown, so it is the band written as current.
    EXPECT_NE(text.find("<CurrentSubChain>1</CurrentSubChain>"), std::string::npos);

    ChainFixture reloaded;
    Load(reloaded.main, text);
    EXPECT_EQ(reloaded.main.DevicesToString(), text);
    PelvonarDevice* reloadedSplit = reloaded.main.GetAllDevices().at(1);
    const VarTable::VarPtr row = reloaded.main.GetVariableByDevice(reloadedSplit);
    ASSERT_EQ(row->SubChains.size(), 2u);
    // CurrentSubChain is a weak pointer, so lock() is needed to compare it with the stored
    // sub-chain.
    EXPECT_EQ(row->CurrentSubChain.lock(), row->SubChains[1]) << "the band shown at saving is shown again";
    auto devicesOf = [](const VarTable::SubChain& band)
    {
        std::vector<double> mixes;
        // Null rows and "plus" rows are skipped. Each remaining row's plane is the device, whose
        // mix value identifies it.
        for (const auto& r : band.Vars)
            if (r && !r->IsPlus)
                mixes.push_back(static_cast<PelvonarDevice*>(r->RowPlane.get())->mMixVolLane->Value);
        return mixes;
    };
    EXPECT_EQ(devicesOf(*row->SubChains[0]), std::vector<double>{0.25});
    EXPECT_EQ(devicesOf(*row->SubChains[1]), std::vector<double>{0.75});
    // Generator, split, both band effects and the child under the band-1 effect make five: devices
    // of the band not shown count too.
    EXPECT_EQ(reloaded.main.GetRenderedDevices().size(), 5u);
}

// A chain holds at most kMaxDevices (every band counted): a load keeps the first ones, an add into a
// full chain builds nothing. A stored chain is counted as a load would build it, so that a reader can
// refuse a text beyond the bound before it changes anything.
TEST(ChainText, AChainHoldsAtMostItsBoundAndAStoredChainCountsAsALoadBuildsIt)
{
    constexpr std::size_t kMax = DeviceManager::kMaxDevices;
    auto repeat = [](const std::string& unit, std::size_t n)
    {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += unit;
        return text;
    };
    // deep has 41 levels, past the bound. atTheBound has exactly kMaxNestingDepth levels, because
    // its loop starts at 1 around one innermost element.
    std::string deep = "<QX-ENV></QX-ENV>";
    for (int i = 0; i < 40; ++i)
        deep = "<QX-ENV><Children>" + deep + "</Children></QX-ENV>";
    std::string atTheBound = "<QX-ENV></QX-ENV>";
    for (int i = 1; i < DeviceManager::kMaxNestingDepth; ++i)
        atTheBound = "<QX-ENV><Children>" + atTheBound + "</Children></QX-ENV>";
    // The split has one effect in band 0 and two nested effects in band 1, so with the split
    // itself four devices are built.
    const std::string bands = [] // a band split with a device in each of its two bands
    {
        ChainFixture f;
        auto* split = f.Add<TestBandSplit>();
        split->ShowBand(0);
        f.Add<TestHalfEffect>(split);
        split->ShowBand(1);
        f.Add<TestHalfEffect>(f.Add<TestHalfEffect>(split));
        return f.main.DevicesToString();
    }();
    struct Case
    {
        const char* name;
        ChainKind kind;
        std::string text; // a "QX-Devices" group
        std::size_t built;
        bool tooDeep = false; // counted beyond any bound, so that a reader refuses it whole
    };
    // In the first case, QX-OSC, its two QX-ENV children and the later top-level QX-ENV make four.
    // Bogus and NotADevice, with the QX-ENV inside it, are not counted.
    const Case cases[] = {
        {"children and other elements", ChainKind::Main,
         "<QX-Devices><QX-OSC><Children><QX-ENV></QX-ENV><Bogus></Bogus><QX-ENV></QX-ENV></Children></QX-OSC>"
         "<QX-ENV></QX-ENV><NotADevice><QX-ENV></QX-ENV></NotADevice></QX-Devices>",
         4},
        {"types the chain refuses, with their children", ChainKind::WaveDesigner,
         "<QX-Devices><QX-OSC><Children><QX-ENV></QX-ENV></Children></QX-OSC><QX-ENV></QX-ENV></QX-Devices>",
         1},
        {"every band", ChainKind::Main, bands, 4},
        {"nesting as deep as a chain holds", ChainKind::Main, "<QX-Devices>" + atTheBound + "</QX-Devices>",
         static_cast<std::size_t>(DeviceManager::kMaxNestingDepth)},
        {"nesting beyond, of which a load reads what a chain holds", ChainKind::Main,
         "<QX-Devices>" + deep + "</QX-Devices>", static_cast<std::size_t>(DeviceManager::kMaxNestingDepth),
         true},
        {"beyond the bound", ChainKind::Main,
         "<QX-Devices>" + repeat("<QX-ENV></QX-ENV>", kMax + 50) + "</QX-Devices>", kMax},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainFixture f;
        DeviceManager& chain = c.kind == ChainKind::Main ? f.main : f.designer;
        Load(chain, c.text);
        EXPECT_EQ(chain.GetRenderedDevices().size(), c.built);
        const StorageProcessor::StorageItem root(c.text, "");
        const auto* group = FindDirectChild(root, "QX-Devices");
        ASSERT_NE(group, nullptr);
        // The count is compared three ways. Below the bound it equals what a load builds. Once
        // past the bound it stops at kMax + 1. A chain nested too deep counts above kMax, whatever
        // its size.
        const std::size_t counted = DeviceManager::CountStoredDevices(*group, c.kind, kMax);
        if (c.tooDeep)
            EXPECT_GT(counted, kMax) << "a chain nested beyond the bound counts as beyond the device bound";
        else if (c.built < kMax)
            EXPECT_EQ(counted, c.built);
        else
            EXPECT_EQ(counted, kMax + 1) << "counting stops once past the bound";
    }

    ChainFixture f;
    // kMax top-level devices fill the chain exactly, so it has no room left and the next add
    // returns nullptr without building anything.
    Load(f.main, "<QX-Devices>" + repeat("<QX-ENV></QX-ENV>", kMax) + "</QX-Devices>");
    EXPECT_FALSE(f.main.HasRoomForDevice());
    EXPECT_EQ(f.Add<TestHalfEffect>(), nullptr);
    EXPECT_EQ(f.main.GetRenderedDevices().size(), kMax);

    // A device at the deepest level takes no child, added or pasted, so that every chain a user
    // builds loads again.
    ChainFixture nested;
    PelvonarDevice* parent = nullptr;
    // Each split is added into the one before it, so the last one sits at the deepest level a
    // chain holds.
    for (int level = 0; level < DeviceManager::kMaxNestingDepth; ++level)
        ASSERT_NE(parent = nested.Add<TestBandSplit>(parent), nullptr);
    EXPECT_EQ(nested.Add<TestHalfEffect>(parent), nullptr);
    // The bare element text is parsed so that its first child is the QX-ENV item to paste under
    // the deepest split.
    const StorageProcessor::StorageItem element("<QX-ENV></QX-ENV>", "");
    EXPECT_EQ(nested.main.StringToDevice(*element.children.front(), parent, "<QX-ENV></QX-ENV>", -1),
              nullptr);
    EXPECT_EQ(nested.main.GetRenderedDevices().size(),
              static_cast<std::size_t>(DeviceManager::kMaxNestingDepth));
    // Writing this full-depth chain and counting it as stored gives the same depth count, so a
    // chain a user can build is never refused on load.
    const std::string text = nested.main.DevicesToString();
    const StorageProcessor::StorageItem root(text, "");
    ASSERT_NE(FindDirectChild(root, "QX-Devices"), nullptr);
    EXPECT_EQ(DeviceManager::CountStoredDevices(*FindDirectChild(root, "QX-Devices"), ChainKind::Main, kMax),
              static_cast<std::size_t>(DeviceManager::kMaxNestingDepth));
}

// A stored wave whose sample the library will not hold is made again when its table is read: its
// designer chain is built in the wave designer's place and rendered, and the designer's own chain is
// built again after it. The count follows the reads: the waves a table keeps, the devices each chain
// builds, the tables of the devices the chain builds.
TEST(ChainText, StoredWavesCountAsTheirReadsMakeThemAgain)
{
    auto repeat = [](const std::string& unit, std::size_t n)
    {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += unit;
        return text;
    };
    // chain(n) is a designer-tagged element holding n QX-EQ devices. wave() makes a stored wave of
    // type "6" unless a case passes another type, such as "0" for the analytic case.
    auto chain = [&](std::size_t devices)
    { return MakeStorageString(kStoredDesignerTag, repeat("<QX-EQ></QX-EQ>", devices)); };
    auto wave = [](const std::string& id, const std::string& designer, const char* type = "6")
    {
        return MakeStorageString("Wave", MakeStorageString("UniqueID", id) +
                                             MakeStorageString("WaveDesignerStorage", designer) +
                                             MakeStorageString("WFT", type));
    };
    // A device's table stands deep in its own element.
    auto device = [](const char* tag, const std::string& waves, const std::string& children = {})
    {
        const std::string table = MakeStorageString(
            "OSCWaveTableEditor",
            MakeStorageString("WaveTableEditorGUI",
                              MakeStorageString("WaveTable", MakeStorageString("WaveTableStorage", waves))));
        return MakeStorageString(tag,
                                 (children.empty() ? "" : MakeStorageString("Children", children)) + table);
    };
    struct Case
    {
        const char* name;
        std::string devices; // the elements of a main chain's group
        std::size_t waves, rendered, built;
        bool beyond = false;
        std::size_t designer = 3; // the devices of the designer's own chain
        bool tooDeep = false;     // beyond the bound by its nesting, not its number of devices
    };
    const std::string nestedChain = [&]
    {
        // The loop wraps the innermost element kMaxNestingDepth times, so the designer chain is
        // one level deeper than a chain holds.
        std::string nested = "<QX-EQ></QX-EQ>";
        for (int i = 0; i < DeviceManager::kMaxNestingDepth; ++i)
            nested = "<QX-EQ><Children>" + nested + "</Children></QX-EQ>";
        return MakeStorageString(kStoredDesignerTag, nested);
    }();
    // Built grows by one per wave made again, plus the devices rendered, plus the context's
    // DesignerDevices (3 unless a case sets it). A missing sample with four EQs gives 1 + 4 + 3 =
    // 8. The last case sets DesignerDevices to 0, so built equals the kMaxWaves waves kept out of
    // 300.
    const Case cases[] = {
        {"a wave whose sample is held", device("QX-OSC", wave("held", chain(2))), 0, 0, 0},
        {"a wave whose sample is missing", device("QX-OSC", wave("lost", chain(4))), 1, 4, 1 + 4 + 3},
        {"a wave that names no sample", device("QX-OSC", wave("", chain(2))), 1, 2, 1 + 2 + 3},
        {"an analytic wave", device("QX-OSC", wave("lost", chain(2), "0")), 0, 0, 0},
        {"a sampled wave without designer text, which the table drops", device("QX-OSC", wave("lost", "")), 0,
         0, 0},
        {"designer text without a chain, which renders the designer's own",
         device("QX-OSC", wave("lost", "<QX-EQ></QX-EQ>")), 1, 3, 1},
        {"devices the designer does not take",
         device("QX-OSC",
                wave("lost", MakeStorageString(kStoredDesignerTag, "<QX-OSC></QX-OSC><QX-EQ></QX-EQ>"))),
         1, 1, 1 + 1 + 3},
        {"a chain beyond the device bound",
         device("QX-OSC", wave("lost", chain(static_cast<std::size_t>(DeviceManager::kMaxDevices) + 1))), 1,
         0, 1, true},
        {"a chain nested beyond the bound", device("QX-OSC", wave("lost", nestedChain)), 1, 0, 1, true, 3,
         true},
        {"the tables of children, not of devices the chain does not build",
         device("QX-OSC", wave("lost", chain(2)), device("QX-OSC", wave("lost", chain(2)))) +
             device("QX-WD", wave("lost", chain(2))),
         2, 4, 2 * (1 + 2 + 3)},
        {"the waves a table keeps",
         device("QX-OSC", repeat(wave("lost", MakeStorageString(kStoredDesignerTag, "x")), 300)),
         WaveTable::kMaxWaves, 0, WaveTable::kMaxWaves, false, 0},
    };
    // The library holds only the id "held". Each case copies this context and sets its own
    // designer device count.
    const StoredDesignerContext held{[](const std::string& id) { return id == "held"; }, 3};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = MakeStorageString("QX-Devices", c.devices);
        const StorageProcessor::StorageItem root(text, "");
        ASSERT_NE(FindDirectChild(root, "QX-Devices"), nullptr);
        StoredDesignerContext context = held;
        context.DesignerDevices = c.designer;
        StoredDesignerWork work;
        AddStoredDevices(*FindDirectChild(root, "QX-Devices"), ChainKind::Main, text, context, work);
        EXPECT_EQ(work.Waves, c.waves);
        EXPECT_EQ(work.Rendered, c.rendered);
        EXPECT_EQ(work.Built, c.built);
        EXPECT_EQ(work.ChainBeyondBound, c.beyond);
        // Only a chain that passed a bound has a reason to name, so the remaining checks apply to
        // those cases alone.
        if (!c.beyond) continue;
        // The notice names the one bound the chain passed.
        const std::string why = work.Why();
        // Exactly one bound is named: "levels deep" for the nested chain, and the device count for
        // the chain that is too long.
        EXPECT_EQ(why.find("levels deep") != std::string::npos, c.tooDeep) << why;
        EXPECT_EQ(why.find(std::to_string(DeviceManager::kMaxDevices) + " devices") != std::string::npos,
                  !c.tooDeep)
            << why;
    }

    // The bounds themselves: what a load renders and what it builds.
    StoredDesignerWork work;
    // Both counts exactly at their maxima still fit. One more of either, with the other at its
    // maximum, does not.
    work.Rendered = kMaxStoredWaveRenderedDevices;
    work.Built = kMaxStoredWaveBuiltDevices;
    EXPECT_TRUE(work.Fits());
    ++work.Rendered;
    EXPECT_FALSE(work.Fits());
    --work.Rendered;
    ++work.Built;
    EXPECT_FALSE(work.Fits());
}

TEST(ChainText, ATypeWhoseClassComesLaterKeepsItsElement)
{
    ChainFixture f;
    PelvonarDevice* kept = f.main.AddDeviceOfType(PelvonarDevice::kDistortion, -1, nullptr, false);
    ASSERT_NE(kept, nullptr);
    std::string text = f.main.DevicesToString();
    // Give it a part of its own and a lane this build does not know.
    const std::string lane = "<Drive><Value>0.4</Value><UseValue>1</UseValue></Drive>";
    // find returns the first closing DeviceAutomations tag, which belongs to the single device's
    // general options. The unknown lane is inserted into that list.
    text.insert(text.find("</DeviceAutomations>"), lane);
    text.insert(text.find("</QX-DIST>"),
                "<DISTWaveTableEditor><WaveTable>x</WaveTable></DISTWaveTableEditor>");

    ChainFixture reloaded;
    Load(reloaded.main, text);
    // The unknown lane and the extra editor element must come back in the written text unchanged,
    // byte for byte.
    EXPECT_EQ(reloaded.main.DevicesToString(), text);

    // The base's own part of a type is bare text; it comes back too.
    Load(reloaded.main, "<QX-Devices><QX-DSPR>not assigned</QX-DSPR></QX-Devices>");
    // The bare payload text must be written back directly after the general options closing tag.
    EXPECT_NE(reloaded.main.DevicesToString().find("</QX-GeneralOptions>not assigned</QX-DSPR>"),
              std::string::npos);
}

TEST(ChainText, KeptTypesRenderAsSilenceOrPassThrough)
{
    ChainFixture f;
    f.Add<TestGenerator>();
    f.main.AddDeviceOfType(PelvonarDevice::kSampler, -1, nullptr, false);
    f.main.AddDeviceOfType(PelvonarDevice::kSaturator, -1, nullptr, false);
    ASSERT_TRUE(f.Render());
    ASSERT_TRUE(f.audio.Take());
    // The generator writes 1.0, and the value at sample 10 is still 1.0 after the sampler and the
    // saturator. So one adds nothing and the other passes the signal on unchanged.
    EXPECT_EQ(f.audio.Left[10], 1.0);
}

TEST(ChainText, WaveDesignerStartingChains)
{
    ChainFixture f;
    f.main.InitDevices();
    EXPECT_TRUE(f.main.GetAllDevices().empty()) << "the main chain has none";

    f.designer.InitDevices();
    auto types = [](DeviceManager& chain)
    {
        std::vector<int> t;
        for (const PelvonarDevice* d : chain.GetAllDevices())
            t.push_back(d->mType);
        return t;
    };
    // Types are compared by their mType numbers. An owner device inserts one more device between
    // the two that are built without an owner.
    EXPECT_EQ(types(f.designer), (std::vector<int>{2, 3}));

    f.designer.mOwnerDevice = f.main.AddDeviceOfType(PelvonarDevice::kDistortion, -1, nullptr, false);
    f.designer.InitDevices();
    EXPECT_EQ(types(f.designer), (std::vector<int>{2, 5, 3}));
    const std::vector<PelvonarDevice*> devices = f.designer.GetAllDevices();
    // The first device is selected, with mix 0. The second has mix 1, and the last has width 100.
    EXPECT_EQ(f.designer.GetSelectedDevice(), devices[0]);
    EXPECT_EQ(devices[0]->mMixVolLane->Value, 0.0);
    EXPECT_EQ(devices[1]->mMixVolLane->Value, 1.0);
    EXPECT_EQ(devices[2]->mWidthLane->Value, 100.0);
    const std::string text = f.designer.DevicesToString();
    EXPECT_NE(text.find("<WaveStart>0.3091723910111035</WaveStart>"), std::string::npos);
    EXPECT_NE(text.find("0|494.2878835266027409|0.7633771300604716|2|-2.050501823425293|0"),
              std::string::npos);
    EXPECT_NE(text.find("<smooth>0.4113333769491874</smooth>"), std::string::npos);
}

// The distortion's starting chain is a fixed text: each of its thirteen curves (eleven lanes, the wave
// design curve, the equaliser's bands) carries the length of the view it was drawn in, and the
// equaliser's payload is its band group alone.
TEST(ChainText, DistortionDesignerChainTextIsTheStoredOne)
{
    const std::string& text = DeviceManager::DistortionDesignerChainText();
    // The exact byte length pins the stored text, so any edit to it fails here first.
    EXPECT_EQ(text.size(), 11916u);
    auto count = [&text](const std::string& part)
    {
        // The search restarts one past each hit, so overlapping occurrences are counted too.
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<PointChain>"), 13u);
    // Twelve of the thirteen curves carry the 85.33 ms view length. The thirteenth, the
    // equaliser's, carries its own 2.08 ms value, checked next.
    EXPECT_EQ(count("<DPBDataSizeMs>85.3333333333333286</DPBDataSizeMs>"), 12u) << "4096 samples at 48 kHz";
    EXPECT_EQ(count("<EQ-Chain><PointChain><Settings><LogScale>0</LogScale></Settings>"
                    "<DPBDataSizeMs>2.0833333333333335</DPBDataSizeMs>"),
              1u)
        << "the equaliser's 100 bins";
    EXPECT_EQ(count("<DPBDataSizeMs>-1</DPBDataSizeMs>"), 0u);
    EXPECT_EQ(count("PreserveSymmetry"), 0u);
    // The text ends with the equaliser's band group closing inside its element, with nothing else
    // in its payload.
    EXPECT_NE(text.find("</GDPB></EQ></QX-EQ>"), std::string::npos);
}

// A kept part is written so that it parses into the same elements: a well-formed part comes back as
// it stands, stray brackets in text are replaced, crossing elements are written nested, and the
// skipped direct children are left out with their text around them kept.
TEST(ChainText, AKeptPartIsWrittenAsItParses)
{
    struct Case
    {
        const char* text;
        const char* content;
    };
    const Case cases[] = {
        {"<A><b>1</b>x<c><d>2</d></c></A>", "<b>1</b>x<c><d>2</d></c>"},
        {"<A></A>", ""},
        {"<A>plain</A>", "plain"},
        {"<A><b>1<2</b>a>b</A>", "<b>1\xE2\x80\xB9"
                                 "2</b>a\xE2\x80\xBA"
                                 "b"},
        {"<A><b><c>1</b>2</c>3</A>", "<b><c>1\xE2\x80\xB9/b\xE2\x80\xBA"
                                     "2</c></b>2\xE2\x80\xB9/c\xE2\x80\xBA"
                                     "3"},
        {"<A><b>1</b><b>2</A>", "<b>1</b>\xE2\x80\xB9"
                                "b\xE2\x80\xBA"
                                "2"},
        {"<A>x<skip>1</skip>y<b><skip>2</skip></b></A>", "xy<b><skip>2</skip></b>"},
        {"<A><b>1</b></b>2</A>", "<b>1\xE2\x80\xB9/b\xE2\x80\xBA</b>2"},
    };
    for (const Case& c : cases)
    {
        const std::string text = c.text;
        const StorageProcessor::StorageItem root(text, "");
        ASSERT_FALSE(root.children.empty()) << c.text;
        // The predicate drops children tagged "skip". Only direct children are dropped, so the
        // skip inside b is kept, and the text around a dropped child stays in place.
        const std::string content = WellFormedContent(*root.children.front(), text,
                                                      [](const StorageProcessor::StorageItem& child)
                                                      { return child.TagNameView() == "skip"; });
        // Stray brackets and unmatched tags become replacement byte sequences. For example, the
        // second, unclosed b in "<b>1</b><b>2" is written as text followed by its "2".
        EXPECT_EQ(content, c.content) << c.text;
    }
}

} // namespace
} // namespace ZADRIX::test
