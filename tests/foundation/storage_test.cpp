#include "foundation/storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>

namespace ZADRIX
{
namespace
{
using Item = StorageProcessor::StorageItem;

// tag[start,end] then either the children in braces or, for a leaf, its value.
std::string Dump(const Item& item, const std::string& text)
{
    std::string s;
    for (const auto& child : item.children)
    {
        s += child->tag + "[" + std::to_string(child->start) + "," + std::to_string(child->end) + "]";
        if (child->children.empty())
            s += "'" + child->GetValue(text, false, false) + "'";
        else
            s += "{" + Dump(*child, text) + "}";
    }
    return s;
}

struct ParseCase
{
    const char* text;
    const char* stopTag;
    const char* tree;
};

const ParseCase kParseCases[] = {
    {"<A><B>1</B><C>x<B>2</B></C><B></B></A>", "",
     "<A>[0,37]{<B>[3,10]'1'<C>[11,26]{<B>[15,22]'2'}<B>[27,33]''}"},
    {"", "", ""},
    {"plain text > with < no tags", "", ""},
    {"<A></A>", "", "<A>[0,6]''"},
    {"<A>1 < 2</A>", "", "<A>[0,11]'1 < 2'"},
    {"<A>2 > 1</A>", "", "<A>[0,11]'2 > 1'"},
    {"<A>x<y>z</A>", "", "<A>[0,11]'x<y>z'"},
    {"<A> x <A> y </A>", "", "<A>[0,15]' x <A> y '"},
    {"<A>x</A>y</A>z<A>w</A>", "", "<A>[0,12]'x</A>y'<A>[14,21]'w'"},
    {"<A><A>x</A></A>", "", "<A>[0,14]{<A>[3,10]'x'}"},
    {"<a>1</A>", "", ""},
    {"<A x>1</A>", "", ""},
    {"<A x>1</A x>", "", "<A x>[0,11]'1'"},
    {"<P><H><V>3</V></H><S>9</S></P>", "H", "<P>[0,17]{<H>[3,17]{<V>[6,13]'3'}}"},
    {"<P><H><V>3</V></H><S>9</S></P>", "", "<P>[0,29]{<H>[3,17]{<V>[6,13]'3'}<S>[18,25]'9'}"},
    {"<A>1</A><B", "", "<A>[0,7]'1'"},
    {"<A>1</A><B>2", "", "<A>[0,7]'1'"},
    {"<A>1<B>2</A>3</B>", "", "<A>[0,11]{<B>[4,16]'2</A>3'}"},
    {"<>x</>", "", "<>[0,5]'x'"},
    {"</A><A>1</A>", "", "<A>[4,11]'1'"},
    {"<A>1</A></A>", "", "<A>[0,11]'1</A>'"},
    {"<A><A>1</A>", "", "<A>[0,10]'<A>1'"},
};

TEST(TagText, ScanTable)
{
    for (const ParseCase& c : kParseCases)
    {
        const std::string text = c.text;
        const Item root(text, c.stopTag);
        EXPECT_EQ(root.tag, "Root");
        EXPECT_EQ(root.start, -1);
        EXPECT_EQ(root.end, 2147483647);
        EXPECT_EQ(Dump(root, text), c.tree) << "text: " << text << " stop: " << c.stopTag;
    }
}

TEST(TagText, GettersOnWorkedExample)
{
    const std::string text = "<A><B>1</B><C>x<B>2</B></C><B></B></A>";
    const Item root(text, "");
    const Item* a = root.GetSIByTag("A", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTagName(), "A");
    EXPECT_EQ(root.GetSIByTag("Root", false), &root);
    EXPECT_EQ(root.GetSIByTag("B", false), nullptr);
    EXPECT_EQ(a->GetVal(text, "B"), "1");
    EXPECT_EQ(a->GetValAsDouble(text, "B"), 1.0);
    EXPECT_EQ(a->GetVal(text, "Missing"), "");
    EXPECT_EQ(a->GetValAsDouble(text, "Missing"), 0.0);
    EXPECT_EQ(a->GetSIByTag("C", false)->GetValue(text, false, false), "x<B>2</B>");
    EXPECT_EQ(a->GetSIByTag("C", false)->GetValue(text, true, false), "<C>x<B>2</B></C>");
    EXPECT_EQ(a->GetValueLength(true), 38);

    const auto bs = a->GetAllSIWithTag("B", nullptr);
    ASSERT_EQ(bs.size(), 2u);
    EXPECT_EQ(bs[0]->start, 3);
    EXPECT_EQ(bs[1]->start, 15);
    std::vector<const Item*> appended{a};
    EXPECT_TRUE(a->GetAllSIWithTag("B", &appended).empty());
    EXPECT_EQ(appended.size(), 3u);

    EXPECT_TRUE(a->HasOneOfTheseChildren({"X", "C"}, false));
    EXPECT_FALSE(root.HasOneOfTheseChildren({"C"}, false));
    EXPECT_TRUE(root.HasOneOfTheseChildren({"C"}, true));
    EXPECT_EQ(a->GetValueFilteredString(text, "<C>"), "<A><B>1</B><B></B></A>");
    EXPECT_EQ(a->GetValueFilteredString(text, "<B>"), "<A></A>");
    EXPECT_EQ(a->GetValueFilteredString(text, "<Z>"), text);
    EXPECT_EQ(root.GetValueFilteredString(text, "<A>"), "");
}

TEST(TagText, EmptyElementCountsAsMissing)
{
    const std::string text = "<A><B></B><C><B>5</B></C></A>";
    const Item root(text, "");
    const Item* a = root.GetSIByTag("A", true);
    ASSERT_NE(a, nullptr);
    // The empty direct child hides the deeper one for the recursive lookup...
    EXPECT_EQ(a->GetSIByTag("B", true), nullptr);
    // ...but an empty match deeper down lets the search go on.
    const std::string deeper = "<A><C><B></B></C><B>7</B></A>";
    const Item root2(deeper, "");
    const Item* b = root2.GetSIByTag("B", true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetValue(deeper, false, false), "7");

    const auto all = a->GetAllSIWithTag("B", nullptr);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetValue(text, false, false), "5");
    EXPECT_TRUE(a->HasOneOfTheseChildren({"B"}, false));
    EXPECT_EQ(a->GetValAsDouble(text, "B"), 0.0);
}

// A child lookup: direct children only, the first of the name decides (an empty one counts as
// missing), never the element itself, and names that only begin or end alike do not match.
TEST(TagText, ChildLookup)
{
    const std::string text = "<B><C><B>deep</B></C><BB>x</BB><B>first</B><B>second</B><E></E><E>9</E></B>";
    const Item root(text, "");
    const Item* b = root.GetChild("B");
    ASSERT_NE(b, nullptr);
    struct Case
    {
        const char* name;
        const char* expected; // null: no child
    };
    const Case cases[] = {{"B", "first"}, {"BB", "x"},    {"E", nullptr},   {"C", "<B>deep</B>"},
                          {"", nullptr},  {"b", nullptr}, {"Root", nullptr}};
    for (const Case& c : cases)
    {
        const Item* child = b->GetChild(c.name);
        const std::string value = child ? child->GetValue(text, false, false) : "(none)";
        EXPECT_EQ(value, c.expected ? c.expected : "(none)") << c.name;
    }
}

TEST(TagText, NumberFieldWithoutNumberRaises)
{
    const std::string text = "<A>abc</A><B> 2.5x</B>";
    const Item root(text, "");
    EXPECT_THROW(root.GetValAsDouble(text, "A"), std::invalid_argument);
    EXPECT_EQ(root.GetValAsDouble(text, "B"), 2.5);
}

TEST(TagText, ValueCutFromShorterTextRaisesOutOfRange)
{
    const std::string text = "<Long>1234567890</Long><B>1</B>";
    const Item root(text, "");
    const Item* b = root.GetSIByTag("B", false);
    ASSERT_NE(b, nullptr);
    EXPECT_THROW(b->GetValue("short", false, false), std::out_of_range);
    // A text that ends inside the value is cut where it ends.
    EXPECT_EQ(root.GetSIByTag("Long", false)->GetValue("<Long>1234", false, false), "1234");
}

TEST(TagText, Utf8ValueIsNormalised)
{
    const std::string text = "<N>e\xCC\x81</N>";
    const Item root(text, "");
    EXPECT_EQ(root.GetSIByTag("N", false)->GetValue(text, false, true), "\xC3\xA9");
    EXPECT_EQ(root.GetSIByTag("N", false)->GetValue(text, false, false), "e\xCC\x81");
}

TEST(TagText, NestedSectionsRoundTrip)
{
    const std::string point = MakeStorageString("X", "0.25") + MakeStorageString("Y", "-1");
    const std::string curve =
        MakeStorageString("Name", "Pitch") + MakeStorageString("Point", point) +
        MakeStorageString("Point", MakeStorageString("X", "1") + MakeStorageString("Y", "2"));
    const std::string text =
        "junk" + MakeStorageString("Curve", curve) + MakeStorageString("Gain", "0.5") + "tail";
    EXPECT_EQ(MakeStorageString("Gain", "0.5"), "<Gain>0.5</Gain>");

    const Item root(text, "");
    const Item* c = root.GetSIByTag("Curve", true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetValue(text, false, false), curve);
    EXPECT_EQ(c->GetVal(text, "Name"), "Pitch");
    const auto points = c->GetAllSIWithTag("Point", nullptr);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->GetValAsDouble(text, "X"), 0.25);
    EXPECT_EQ(points[0]->GetValAsDouble(text, "Y"), -1.0);
    EXPECT_EQ(points[1]->GetValAsDouble(text, "Y"), 2.0);
    EXPECT_EQ(root.GetValAsDouble(text, "Gain"), 0.5);
}

// A value given up is wrapped where it stands, with or without room for the tags; the text is the
// copy's.
TEST(TagText, WrappingAGivenUpValueMatchesTheCopy)
{
    struct Case
    {
        std::string tag;
        std::string value;
        bool room; // the value's string has room for the tags
    };
    const Case cases[] = {
        {"Gain", "0.5", false},
        {"", "x", false},
        {"Curve", "", false},
        {"", "", true},
        {"BezierChain", std::string(100000, 'v'), true},
        {"QX-ENV", std::string(100000, 'w'), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag + " around " + std::to_string(c.value.size()) + " characters");
        std::string given = c.value;
        if (c.room)
            given.reserve(c.value.size() * 2 + 64);
        else
            given.shrink_to_fit();
        const std::string copied = MakeStorageString(c.tag, c.value);
        EXPECT_EQ(copied, "<" + c.tag + ">" + c.value + "</" + c.tag + ">");
        EXPECT_EQ(MakeStorageString(c.tag, std::move(given)), copied);
    }
}

TEST(TagText, TextValuesCannotChangeTheStructure)
{
    const std::string hostile = "a</Name><Gain>99</Gain><Name>b";
    const std::string text = MakeStorageTextString("Name", hostile) + MakeStorageString("Gain", "1");
    const Item root(text, "");
    EXPECT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.GetValAsDouble(text, "Gain"), 1.0);
    EXPECT_EQ(root.GetVal(text, "Name"), "a\xE2\x80\xB9/Name\xE2\x80\xBA\xE2\x80\xB9Gain\xE2\x80\xBA"
                                         "99\xE2\x80\xB9/Gain\xE2\x80\xBA\xE2\x80\xB9Name\xE2\x80\xBA"
                                         "b");
    EXPECT_EQ(StorageSafeText("plain 1.5|2"), "plain 1.5|2");
}

TEST(TagText, ParserStepsCanBeCalledSeparately)
{
    const std::string text = "<W><L>3</L></W>";
    std::vector<StorageProcessor::Parser::Tag> tags;
    StorageProcessor::Parser::buildTagMap(text, tags, "");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].OpeningTag, "<W>");
    const Item root = StorageProcessor::Parser::GetStructure(text, &tags);
    EXPECT_EQ(Dump(root, text), "<W>[0,14]{<L>[3,10]'3'}");
    EXPECT_EQ(Dump(StorageProcessor::Parser::GetStructure(text, nullptr), text), "<W>[0,14]{<L>[3,10]'3'}");
}

} // namespace
} // namespace ZADRIX

namespace ZADRIX
{
namespace
{
TEST(TagText, DeepNestingDoesNotExhaustTheStack)
{
    // Each level takes the bytes of a stored element with a name and a value.
    constexpr int kDepth = 200000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<a>1";
    text += "<v>1</v>";
    for (int i = 0; i < kDepth; ++i)
        text += "</a>";
    // No parse makes a tree this deep (a text nested deeper than any stored text holds no
    // element), but a tree made by hand may be one: its walks and its end take no stack a level.
    EXPECT_TRUE(StorageProcessor::StorageItem(text, "").children.empty());
    {
        StorageProcessor::StorageItem root;
        StorageProcessor::StorageItem* at = &root;
        const int32_t last = static_cast<int32_t>(text.size()) - 1;
        for (int i = 0; i < kDepth; ++i)
        {
            at->children.push_back(
                std::make_shared<StorageProcessor::StorageItem>("<a>", 4 * i, last - 4 * i));
            at = at->children.back().get();
        }
        at->children.push_back(
            std::make_shared<StorageProcessor::StorageItem>("<v>", 4 * kDepth, 4 * kDepth + 7));
        const auto* v = root.GetSIByTag("v", true);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetValue(text, false, false), "1");
        EXPECT_EQ(root.GetAllSIWithTag("a", nullptr).size(), static_cast<size_t>(kDepth));
        EXPECT_TRUE(root.HasOneOfTheseChildren({"v"}, true));
        EXPECT_EQ(root.GetSIByTag("missing", true), nullptr);
    }
}
} // namespace
} // namespace ZADRIX

#include <functional>
#include <random>

namespace ZADRIX
{
namespace
{
// A random section: a name, and either a text value or child sections.
struct Section
{
    std::string name;
    std::string value; // stored form, when there are no children
    std::vector<Section> children;
};

std::string Write(const Section& s)
{
    if (s.children.empty()) return MakeStorageString(s.name, s.value);
    std::string body;
    for (const Section& c : s.children)
        body += Write(c);
    return MakeStorageString(s.name, body);
}

Section RandomSection(std::mt19937& rng, int depth)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const kNames[] = {"Gain", "Name", "Point", "P", "Two Words", "Ünï", "x"};
    Section s;
    s.name = kNames[pick(7)];
    if (depth > 0 && pick(3) != 0)
    {
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i)
            s.children.push_back(RandomSection(rng, depth - 1));
        return s;
    }
    std::string raw;
    const int length = 1 + pick(12);
    for (int i = 0; i < length; ++i)
        raw += static_cast<char>(1 + pick(255)); // any byte but NUL, "<", ">" and "/" included
    s.value = StorageSafeText(raw);
    return s;
}

void ExpectSameTree(const Section& s, const StorageProcessor::StorageItem& item, const std::string& text)
{
    ASSERT_EQ(item.GetTagName(), s.name);
    if (s.children.empty())
    {
        EXPECT_TRUE(item.children.empty());
        EXPECT_EQ(item.GetValue(text, false, false), s.value);
        return;
    }
    ASSERT_EQ(item.children.size(), s.children.size());
    for (size_t i = 0; i < s.children.size(); ++i)
        ExpectSameTree(s.children[i], *item.children[i], text);
}

// The recursive lookup's rule written plainly: a child named so is the answer when it holds a
// value, and otherwise ends the search among its siblings, the level above going on.
const StorageProcessor::StorageItem* LookUp(const StorageProcessor::StorageItem& node,
                                            const std::string& name)
{
    if (node.GetTagName() == name) return &node;
    for (const auto& child : node.children)
    {
        if (child->tag == "<" + name + ">") return child->GetValueLength(false) > 0 ? child.get() : nullptr;
        if (const StorageProcessor::StorageItem* found = LookUp(*child, name)) return found;
    }
    return nullptr;
}

// Trees of few names, empty elements and chains of single children: the lookup of every name from
// every element answers as the rule does.
TEST(TagText, RecursiveLookupFollowsItsRule)
{
    std::mt19937 rng(20261216);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const names[] = {"a", "b", "c"};
    const std::function<std::string(int)> element = [&](int depth)
    {
        const std::string name = names[pick(3)];
        std::string value;
        if (depth > 0 && pick(4) != 0)
            for (int i = pick(3) == 0 ? 2 + pick(3) : 1; i > 0; --i)
                value += element(depth - 1);
        else if (pick(4) != 0)
            value = "v";
        return MakeStorageString(name, value);
    };
    for (int round = 0; round < 500; ++round)
    {
        const std::string text = element(7) + element(3);
        const StorageProcessor::StorageItem root(text, "");
        std::vector<const StorageProcessor::StorageItem*> nodes{&root};
        for (size_t i = 0; i < nodes.size(); ++i)
            for (const auto& child : nodes[i]->children)
                nodes.push_back(child.get());
        for (const StorageProcessor::StorageItem* node : nodes)
            for (const char* name : names)
                ASSERT_EQ(node->GetSIByTag(name, true), LookUp(*node, name)) << text << " " << name;
    }
}

TEST(TagText, RandomNestedSectionsRoundTrip)
{
    std::mt19937 rng(20261214);
    for (int round = 0; round < 300; ++round)
    {
        const Section s = RandomSection(rng, 4);
        const std::string text = Write(s);
        const StorageProcessor::StorageItem root(text, "");
        ASSERT_EQ(root.children.size(), 1u) << text;
        ExpectSameTree(s, *root.children[0], text);
    }
}
} // namespace
} // namespace ZADRIX

#include "support/test_paths.h"
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ZADRIX
{
namespace
{
using Tag = StorageProcessor::Parser::Tag;

// The matching written the plain way: each closing tag searches back through
// every tag, each stray tag walks every element. Slow on hostile texts, but
// obviously right, so the scan is checked against it.
std::vector<Tag> ReferenceTagMap(const std::string& text, const std::string& stopTag)
{
    std::vector<Tag> tags;
    struct Closing
    {
        std::string key;
        int32_t pos;
    };
    std::vector<Closing> unmatched;
    size_t p = 0;
    while (p < text.size())
    {
        const size_t u = text.find('<', p);
        if (u == std::string::npos) break;
        const size_t e = text.find('>', u);
        if (e == std::string::npos) break;
        const size_t nextLt = text.find('<', u + 1);
        if (nextLt < e)
        {
            p = nextLt;
            continue;
        }
        const std::string_view tagText(text.data() + u, e - u + 1);
        if (text[u + 1] != '/')
            tags.push_back(Tag{tagText, static_cast<int32_t>(u), -1});
        else
        {
            const std::string key = "<" + text.substr(u + 2, e - u - 1);
            bool matched = false;
            for (size_t k = tags.size(); k-- > 0;)
                if (tags[k].OpeningTag == key && tags[k].end == -1)
                {
                    tags[k].end = static_cast<int32_t>(e);
                    matched = true;
                    break;
                }
            if (!matched) unmatched.push_back({key, static_cast<int32_t>(e)});
            if (!stopTag.empty() && key == "<" + stopTag + ">")
            {
                for (Tag& t : tags)
                    if (t.end == -1) t.end = static_cast<int32_t>(e);
                break;
            }
        }
        p = e + 1;
    }
    std::vector<Tag> unclosed;
    std::vector<Tag> elements;
    for (const Tag& t : tags)
        (t.end == -1 ? unclosed : elements).push_back(t);
    for (const Tag& u : unclosed)
        for (size_t j = 0; j < elements.size(); ++j)
        {
            Tag& t = elements[j];
            if (t.OpeningTag != u.OpeningTag) continue;
            const Tag* before = nullptr;
            for (size_t k = j; k-- > 0;)
                if (elements[k].OpeningTag == t.OpeningTag)
                {
                    before = &elements[k];
                    break;
                }
            if ((!before && u.start < t.start) || (before && before->end < u.start && u.start < t.start))
                t.start = u.start;
        }
    for (const Closing& c : unmatched)
        for (size_t j = 0; j < elements.size(); ++j)
        {
            Tag& t = elements[j];
            if (t.OpeningTag != c.key) continue;
            const Tag* after = nullptr;
            for (size_t k = j + 1; k < elements.size(); ++k)
                if (elements[k].OpeningTag == t.OpeningTag)
                {
                    after = &elements[k];
                    break;
                }
            if ((!after && c.pos > t.end) || (after && t.end < c.pos && c.pos < after->start)) t.end = c.pos;
        }
    return elements;
}

std::string Describe(const std::vector<Tag>& tags)
{
    std::string s;
    for (const Tag& t : tags)
        s += std::string(t.OpeningTag) + "[" + std::to_string(t.start) + "," + std::to_string(t.end) + "]";
    return s;
}

void ExpectSameAsReference(const std::string& text, const std::string& stopTag)
{
    std::vector<Tag> tags;
    StorageProcessor::Parser::buildTagMap(text, tags, stopTag);
    ASSERT_EQ(Describe(tags), Describe(ReferenceTagMap(text, stopTag)))
        << "text: " << text << " stop: " << stopTag;
}

TEST(TagText, MatchesThePlainAlgorithmOnTheCorpusAndTheTable)
{
    for (const ParseCase& c : kParseCases)
        ExpectSameAsReference(c.text, c.stopTag);
    // The fuzz corpus files, read the way the fuzz target reads them.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PELVONAR_STORAGE_CORPUS))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::string text = content.str();
        std::string stopTag;
        const size_t newline = text.find('\n');
        if (newline != std::string::npos && newline <= 8)
        {
            stopTag = text.substr(0, newline);
            text.erase(0, newline + 1);
        }
        ExpectSameAsReference(text, stopTag);
        ExpectSameAsReference(text, "");
        ++files;
    }
    EXPECT_GT(files, 0u);
}

TEST(TagText, MatchesThePlainAlgorithmOnRandomTexts)
{
    // Pieces that make nested, crossed, stray and broken tags of a few names.
    static const char* const kPieces[] = {"<a>", "</a>", "<b>",   "</b>",   "<>", "</>",
                                          "<A>", "</A>", "<a x>", "</a x>", "<",  ">",
                                          "/",   "x",    " ",     "<a",     "</"};
    static const char* const kStops[] = {"", "", "a", "b", "A"};
    std::mt19937 rng(28);
    for (int round = 0; round < 20000; ++round)
    {
        std::string text;
        const int pieces = static_cast<int>(rng() % 40);
        for (int i = 0; i < pieces; ++i)
            text += kPieces[rng() % std::size(kPieces)];
        ExpectSameAsReference(text, kStops[rng() % std::size(kStops)]);
    }
}

// A reader's parts come out as the whole text's parse has them, each with everything it holds; the
// other top-level elements are left out.
TEST(TagText, PartsAreNestedAsTheWholeTextNestsThem)
{
    const std::string_view tops[] = {"<A>", "<b>"};
    const auto expectSame = [&tops](const std::string& text)
    {
        const Item whole(text, "");
        Item parts; // the whole parse's kept elements
        for (const auto& child : whole.children)
            if (child->tag == "<A>" || child->tag == "<b>") parts.children.push_back(child);
        const Item got = StorageProcessor::Parser::GetParts(text, tops);
        EXPECT_EQ(Dump(got, text), Dump(parts, text)) << "text: " << text;
        return got.children.size();
    };
    EXPECT_EQ(expectSame("<A><b>1</b><c>2</c></A><c><A>3</A></c><b><A>4</A></b><d>5</d><A>6</A>"), 3u);
    for (const ParseCase& c : kParseCases)
        if (*c.stopTag == '\0') expectSame(c.text);
    static const char* const kPieces[] = {"<A>", "</A>", "<b>", "</b>", "<c>", "</c>", "<", ">", "x"};
    std::mt19937 rng(47);
    for (int round = 0; round < 5000; ++round)
    {
        std::string text;
        const int pieces = static_cast<int>(rng() % 30);
        for (int i = 0; i < pieces; ++i)
            text += kPieces[rng() % std::size(kPieces)];
        expectSame(text);
    }
}

// A stored element takes at least 8 bytes: a text packed tighter with tags is no stored text and
// holds no element, whatever its shape, so its tags never take more than a small multiple of it.
TEST(TagText, TextsDenserInTagsThanAnyStoredTextHoldNoElement)
{
    const auto repeat = [](const std::string& unit, size_t bytes)
    {
        std::string s;
        while (s.size() + unit.size() <= bytes)
            s += unit;
        return s;
    };
    for (const char* unit : {"<></>", "<a></a>", "<><>", "</a>", "<a><b></b></a>"})
    {
        const std::string text = repeat(unit, 1 << 20);
        EXPECT_TRUE(StorageProcessor::StorageItem(text, "").children.empty()) << unit;
        std::vector<StorageProcessor::Parser::Tag> tags;
        StorageProcessor::Parser::buildTagMap(text, tags, "");
        EXPECT_TRUE(tags.empty()) << unit;
    }
    // One element of a name and a value in 8 bytes is within bounds; so is a small text of anything.
    EXPECT_EQ(StorageProcessor::StorageItem(repeat("<a>1</a>", 1 << 20), "").children.size(),
              size_t{1} << 17);
    EXPECT_EQ(StorageProcessor::StorageItem(repeat("<></>", 200), "").children.size(), 40u);
}

// No stored text nests deeper than a few dozen elements, nor holds long text beside its elements
// (its long values stand alone in theirs): a text beyond either bound is no stored text and holds
// no element, and is given up before a tree of it is made. The depth is the tree's: unclosed
// openings that the parse drops or lets the next element absorb do not count.
TEST(TagText, TextsNestedTooDeepOrWithLongTextBesideElementsHoldNoElement)
{
    using Parser = StorageProcessor::Parser;
    const auto repeat = [](const std::string& unit, size_t times)
    {
        std::string s;
        for (size_t i = 0; i < times; ++i)
            s += unit;
        return s;
    };
    // Each level takes the bytes of a stored element with a name and a value.
    const auto nested = [&repeat](size_t depth) { return repeat("<a>1", depth) + repeat("</a>", depth); };
    const std::string beside(Parser::kMaxTextBesideElements, ' ');
    struct Case
    {
        const char* what;
        std::string text;
        size_t elements; // in the whole tree; 0: the text holds none
    } cases[] = {
        {"nested as deep as the bound", nested(Parser::kMaxNestingDepth), Parser::kMaxNestingDepth},
        {"one deeper", nested(Parser::kMaxNestingDepth + 1), 0},
        {"one deeper inside a part", "<S>" + nested(Parser::kMaxNestingDepth) + "</S><T>1</T>", 0},
        {"one deeper where crossing tags nest it",
         "<S>" + repeat("<a>1", Parser::kMaxNestingDepth) + "</S>" + repeat("</a>", Parser::kMaxNestingDepth),
         0},
        {"unclosed openings beyond the bound before an element",
         repeat("<a>1234567", 4 * Parser::kMaxNestingDepth) + "<a>1</a><b>2</b>", 2},
        {"a long value", "<A>" + beside + "x<y" + beside + "</A>", 1},
        {"text beside elements as long as the bound", beside + "<A>1</A>" + beside + "<B>2</B>" + beside, 2},
        {"longer, before them", " " + beside + "<A>1</A>", 0},
        {"longer, between them", "<S><A>1</A> " + beside + "<B>2</B></S>", 0},
        {"longer, after them", "<A>1</A>" + beside + " ", 0},
        {"longer, before the closing tag of another element", "<S><A>" + beside + " </S></A>", 0},
    };
    for (const Case& c : cases)
    {
        const StorageProcessor::StorageItem root(c.text, "");
        std::vector<const StorageProcessor::StorageItem*> all;
        std::vector<const StorageProcessor::StorageItem*> pending{&root};
        while (!pending.empty())
        {
            const StorageProcessor::StorageItem* item = pending.back();
            pending.pop_back();
            for (const auto& child : item->children)
            {
                all.push_back(child.get());
                pending.push_back(child.get());
            }
        }
        EXPECT_EQ(all.size(), c.elements) << c.what;
    }
}

// Texts of about 1 MB shaped so that matching by searching costs a pass over
// every tag per tag (many minutes); matched per name they read at once.
TEST(TagText, HostileShapesReadInOnePass)
{
    constexpr size_t kCount = 150000;
    const auto repeat = [](const std::string& unit, size_t times)
    {
        std::string s;
        s.reserve(unit.size() * times);
        for (size_t i = 0; i < times; ++i)
            s += unit;
        return s;
    };
    {
        // Unclosed openings and stray closings of another name: no element at all.
        const std::string text = repeat("<a>", kCount) + repeat("</b>", kCount);
        EXPECT_TRUE(StorageProcessor::StorageItem(text, "").children.empty());
    }
    {
        // Every other empty-named opening stays open and is absorbed by the next element.
        const std::string text = repeat("<>12345678901</><>", kCount);
        const StorageProcessor::StorageItem root(text, "");
        ASSERT_EQ(root.children.size(), kCount);
        EXPECT_EQ(root.children[1]->start, 16);
        EXPECT_EQ(root.children[1]->end, 33);
    }
    {
        // Stray closings: the last element extends to the last of them.
        const std::string text = repeat("<a>1234567</a>", kCount) + repeat("</a>", kCount);
        const StorageProcessor::StorageItem root(text, "");
        ASSERT_EQ(root.children.size(), kCount);
        EXPECT_EQ(root.children.back()->end, static_cast<int32_t>(text.size()) - 1);
        EXPECT_EQ(root.children.front()->end, 13);
    }
    {
        // Stray openings: the first element starts at the first of them.
        const std::string text = repeat("<a>", kCount) + repeat("<a>1234567</a>", kCount);
        const StorageProcessor::StorageItem root(text, "");
        ASSERT_EQ(root.children.size(), kCount);
        EXPECT_EQ(root.children.front()->start, 0);
        EXPECT_EQ(root.children.back()->start, static_cast<int32_t>(text.size()) - 14);
    }
}

// What a watch hears of a scan: each element as it opens and closes while the tags nest as
// written, and as they most plausibly nest once a closing tag crosses them; a watch that says no
// ends the scan with no element.
TEST(TagText, AWatchHearsTheElementsWhileTheyNestAsWritten)
{
    struct Listen final : StorageProcessor::Parser::Watch
    {
        bool Opened(std::string_view tag, std::size_t depth) override
        {
            heard += std::string(tag) + std::to_string(depth);
            return tag != stopAt;
        }
        bool Closed(std::size_t depth, bool empty) override
        {
            heard += "/" + std::to_string(depth) + (empty ? "e" : "");
            return true;
        }
        void NestingEnds() override { heard += "|"; }
        std::string stopAt;
        std::string heard;
    };
    const std::string text = "<A><B></B><C>x</C></A><D>y</D></C><E></E>";
    Listen all;
    std::vector<StorageProcessor::Parser::Tag> tags;
    StorageProcessor::Parser::buildTagMap(text, tags, "", &all);
    EXPECT_EQ(all.heard, "<A>0<B>1/1e<C>1/1/0<D>0/0|<E>0/0e");
    EXPECT_EQ(tags.size(), 5u) << "the watch changes nothing of the scan";

    // Past a tag that does not nest, the watch goes on hearing the elements as they most plausibly
    // nest: a closing tag closes the newest open element of its name with all opened inside it,
    // one whose name is not open closes nothing, so no stray tag hides what follows it.
    struct Case
    {
        const char* text;
        const char* heard;
    } cases[] = {
        {"</zz><A><B>1</B></A>", "|<A>0<B>1/1/0"},
        {"<A></zz><B>1</B></A><C></C>", "<A>0|<B>1/1/0<C>0/0e"},
        {"<A><B></A></B><C></C>", "<A>0<B>1|/1e/0<C>0/0e"},
        {"<A><x><B></A><C></C>", "<A>0<x>1<B>2|/2e/1/0<C>0/0e"},
        {"<A><B></A><C></C></B><D></D>", "<A>0<B>1|/1e/0<C>0/0e<D>0/0e"},
    };
    for (const Case& c : cases)
    {
        Listen listen;
        StorageProcessor::Parser::buildTagMap(c.text, tags = {}, "", &listen);
        EXPECT_EQ(listen.heard, c.heard) << c.text;
    }

    Listen until;
    until.stopAt = "<C>";
    StorageProcessor::Parser::buildTagMap(text, tags = {}, "", &until);
    EXPECT_EQ(until.heard, "<A>0<B>1/1e<C>1");
    EXPECT_TRUE(tags.empty());
}

// A parse asks its stop in every stage (the scan, the matching of crossing tags, the nesting with
// its sort), every few thousand steps: raised at any question, the parse asks at most once more
// and gives no element; never raised, it gives what a parse without a stop gives.
TEST(TagText, AStopReachesEveryStageOfAParse)
{
    const auto repeat = [](const std::string& unit, size_t times)
    {
        std::string s;
        for (size_t i = 0; i < times; ++i)
            s += unit;
        return s;
    };
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> stages;
    } cases[] = {
        {"nested", repeat("<a><b>1234</b></a>", 30000), {"scan", "nest"}},
        // A stray opening moves the last element before all others (a sort of the elements), and a
        // stray closing at the end has every tag matched by name.
        {"crossing", "<c>" + repeat("<a>1234567</a>", 30000) + "<c>x</c></a>", {"scan", "match", "nest"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, int> asked;
        const StopCheck::Watcher count = [&](const char* stage) { ++asked[stage]; };
        const std::atomic<bool> never{false};
        const Item whole(c.text, "", StopCheck(&never, &count));
        EXPECT_EQ(Dump(whole, c.text), Dump(Item(c.text, ""), c.text));
        for (const std::string& stage : c.stages)
        {
            ASSERT_GT(asked[stage], 2) << stage;
            for (const int at : {1, asked[stage] / 2})
            {
                SCOPED_TRACE(stage + " at question " + std::to_string(at));
                std::atomic<bool> flag{false};
                int seen = 0, after = 0;
                const StopCheck::Watcher raise = [&](const char* asking)
                {
                    if (flag)
                        ++after;
                    else if (stage == asking && ++seen == at)
                        flag = true;
                };
                const Item stopped(c.text, "", StopCheck(&flag, &raise));
                EXPECT_TRUE(flag);
                EXPECT_TRUE(stopped.children.empty());
                EXPECT_LE(after, 1);
            }
        }
    }
}
} // namespace
} // namespace ZADRIX
