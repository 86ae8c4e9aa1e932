#include "foundation/rotate_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace ZADRIX
{
namespace
{

void Put(RotateBuffer<std::string>& b, const std::string& v)
{
    b.WriteSlot() = v;
    b.Publish();
}

TEST(RotateBuffer, HandsOverOnlyTheNewestValue)
{
    RotateBuffer<std::string> b;
    EXPECT_EQ(b.ReadSlot(), ""); // nothing published yet

    Put(b, "one");
    Put(b, "two");
    EXPECT_EQ(b.ReadSlot(), "two"); // "one" is never seen
    EXPECT_EQ(b.ReadSlot(), "two"); // nothing fresh: the same value again

    Put(b, "three");
    EXPECT_EQ(b.ReadSlot(), "three");
}

TEST(RotateBuffer, ProducerAndConsumerNeverShareABuffer)
{
    // Walk every mix of publishes and reads up to 8 steps; after each step the
    // producer's and the consumer's slots differ and the newest value is read.
    for (unsigned pattern = 0; pattern < 256; ++pattern)
    {
        RotateBuffer<std::string> r;
        int published = 0;
        std::string last;
        std::set<const std::string*> seen;
        for (int step = 0; step < 8; ++step)
        {
            if (pattern & (1u << step))
            {
                last = std::to_string(++published);
                Put(r, last);
            }
            else
                EXPECT_EQ(r.ReadSlot(), last);
            EXPECT_NE(&r.WriteSlot(), &r.ReadSlot());
            seen.insert(&r.WriteSlot());
        }
        EXPECT_EQ(r.ReadSlot(), last);
        EXPECT_LE(seen.size(), 3u);
    }
}

// The producer publishes numbered values whose every byte is derived from the
// number; the consumer checks each value it takes is whole and never older than
// the one before.
TEST(RotateBuffer, TwoThreadStress)
{
    RotateBuffer<std::string> b;
    constexpr int kValues = 200000;
    std::atomic<bool> done{false};

    auto makeValue = [](int n)
    {
        const std::string head = std::to_string(n) + ":";
        return head + std::string(static_cast<size_t>(16 + n % 200), static_cast<char>('a' + n % 26));
    };

    std::thread producer(
        [&]
        {
            for (int n = 1; n <= kValues; ++n)
            {
                b.WriteSlot() = makeValue(n);
                b.Publish();
            }
            done.store(true);
        });

    int lastSeen = 0;
    int takes = 0;
    bool torn = false;
    bool older = false;
    while (true)
    {
        const bool finished = done.load();
        const std::string& v = b.ReadSlot();
        if (!v.empty())
        {
            const int n = std::stoi(v);
            torn |= v != makeValue(n);
            older |= n < lastSeen;
            takes += n != lastSeen;
            lastSeen = n;
        }
        if (finished) break;
    }
    producer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(older);
    EXPECT_EQ(lastSeen, kValues); // the final value always arrives
    EXPECT_GT(takes, 0);
}

} // namespace
} // namespace ZADRIX
