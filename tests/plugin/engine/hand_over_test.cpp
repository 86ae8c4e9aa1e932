#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "plugin/engine/render_hand_over.h"
#include "plugin/engine/slot_hand_over.h"

namespace ZADRIX
{
namespace
{

TEST(SlotHandOver, RolesStayDistinctAndNewestWins)
{
    SlotHandOver h;
    auto distinct = [&] { return std::set<int>{h.WriterSlot(), h.ReaderSlot()}.size() == 2; };
    EXPECT_FALSE(h.TakeNewest());
    const int first = h.WriterSlot();
    h.Publish();
    const int second = h.WriterSlot();
    EXPECT_NE(first, second);
    h.Publish(); // replaces the untaken first publication; the writer gets its slot back
    EXPECT_EQ(h.WriterSlot(), first);
    EXPECT_TRUE(h.TakeNewest());
    EXPECT_EQ(h.ReaderSlot(), second);
    EXPECT_FALSE(h.TakeNewest()) << "taken once only";
    EXPECT_TRUE(distinct());
}

// The writer publishes renders whose every sample and peak carry a sequence number while the
// audio thread takes and reads them. A torn render (samples of two renders, or a peak that is not
// its render's), an older render after a newer one, or a data race (under ThreadSanitizer) fails.
TEST(RenderHandOver, StressWriterAndAudioThread)
{
    RenderHandOver h;
    constexpr int kRenders = 20000;
    constexpr int kSamples = 64;
    std::atomic<bool> done{false};

    std::thread writer(
        [&]
        {
            for (int seq = 1; seq <= kRenders; ++seq)
            {
                h.WriterLeft().Samples.assign(kSamples, seq);
                h.WriterRight().Samples.assign(kSamples, -seq);
                h.SetWriterPeak(seq);
                h.Publish();
            }
            done.store(true, std::memory_order_release);
        });

    double last = 0.0;
    long taken = 0;
    bool sawLast = false;
    while (!sawLast)
    {
        const bool finished = done.load(std::memory_order_acquire);
        if (h.TakeNewest())
        {
            ++taken;
            const AudioData* l = h.PlayingLeft();
            const AudioData* r = h.PlayingRight();
            ASSERT_EQ(l->Samples.size(), static_cast<std::size_t>(kSamples));
            const double seq = h.PlayingPeak();
            ASSERT_GT(seq, last) << "an older render after a newer one";
            for (int i = 0; i < kSamples; ++i)
            {
                ASSERT_EQ(l->Samples[i], seq);
                ASSERT_EQ(r->Samples[i], -seq);
            }
            last = seq;
        }
        sawLast = finished && last == kRenders;
        ASSERT_FALSE(finished && !h.NewReady() && last != kRenders) << "the last render was lost";
    }
    writer.join();
    EXPECT_GT(taken, 0);
}

} // namespace
} // namespace ZADRIX
