/*
 * Checks that StableList never moves an element once appended, whether it grows on its own or
 * through reserve. The list must read back in order by iteration and by index, copy by value and
 * clear to empty.
 */
#include "foundation/stable_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZADRIX
{
namespace
{

// Elements keep their addresses through every way of appending, reserving
// included, and the list reads back in order.
TEST(StableList, AppendingMovesNothingAndKeepsTheOrder)
{
    // A case is reserve sizes to apply in turn, each followed by a run of perRun appends. An empty
    // list of reserves means one run with no reserve.
    struct Case
    {
        const char* what;
        std::vector<size_t> reserves; // before each run of appends
        size_t perRun;
    } cases[] = {
        {"blocks of their own size", {}, 200},
        {"one reserved block", {150}, 150},
        {"reserved blocks left partly filled", {10, 70, 100}, 3},
        {"a reserve that is not used", {8, 30}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StableList<std::string> list;
        std::vector<const std::string*> places;
        auto append = [&](size_t n)
        {
            for (size_t i = 0; i < n; ++i)
            {
                // Each element's letter comes from its append index mod 26, so content shows its
                // order.
                list.push_back(std::string(40, static_cast<char>('a' + places.size() % 26)));
                places.push_back(&list.back());
            }
        };
        if (c.reserves.empty()) append(c.perRun);
        for (size_t n : c.reserves)
        {
            list.reserve(n);
            append(c.perRun);
        }
        ASSERT_EQ(list.size(), places.size());
        EXPECT_EQ(list.empty(), places.empty());
        size_t k = 0;
        for (const std::string& element : list)
        {
            ASSERT_LT(k, places.size());
            // Matching addresses prove that no element moved since it was appended.
            EXPECT_EQ(&element, places[k]);
            EXPECT_EQ(&list[k], places[k]);
            EXPECT_EQ(element, std::string(40, static_cast<char>('a' + k % 26)));
            ++k;
        }
        EXPECT_EQ(k, places.size());

        const StableList<std::string> copy = list;
        ASSERT_EQ(copy.size(), list.size());
        for (size_t i = 0; i < copy.size(); ++i)
            EXPECT_EQ(copy[i], list[i]);
        list.clear();
        EXPECT_TRUE(list.empty());
        // A cleared list must give equal begin and end iterators.
        EXPECT_EQ(list.begin(), list.end());
    }
}

} // namespace
} // namespace ZADRIX
