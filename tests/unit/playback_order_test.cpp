/*
 * Checks PlaybackOrder on lists of shared_ptr<int>, where items compare by address, so a track is
 * known by identity and not by value. Each test sets modes with configure(order, repeat), and the
 * shuffle tests first seed the order with Order::Random and call begin. The tests then step with
 * peek_next, next_track and previous_track, always passing the list and the current item. The
 * third argument of next_track and peek_next marks an automatic advance.
 */
#include "core/playback_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace vellora;

namespace {

using Item = std::shared_ptr<int>;
using Order = PlaybackOrder<Item>;

// Builds count distinct pointers holding 0..count-1; for example, items(3) gives three objects
// holding 0, 1 and 2, each equal only to itself.
std::vector<Item> items(int count)
{
    std::vector<Item> list;
    for (int i = 0; i < count; ++i)
        list.push_back(std::make_shared<int>(i));
    return list;
}

TEST(PlaybackOrderTest, ContinuousOrder)
{
    const auto list = items(3);
    Order order;
    // Unconfigured, the order does not wrap: next after the last item is nullopt, and previous
    // from the first item stays on the first. An empty list, or no current item, gives nothing to
    // peek, yet previous with no current falls back to list[0].
    EXPECT_EQ(order.next_track(list, list[2], false), std::nullopt);
    EXPECT_EQ(order.peek_next(list, list[0], false), list[1]);
    EXPECT_EQ(order.previous_track(list, list[0]), list[0]);
    EXPECT_EQ(order.peek_next({}, list[0], false), std::nullopt);
    EXPECT_EQ(order.peek_next(list, std::nullopt, false), std::nullopt);
    EXPECT_EQ(order.previous_track(list, std::nullopt), list[0]);

    const Item stranger = std::make_shared<int>(1); // equal value, another object
    // An item outside the list counts as having no position: next starts at list[0], and previous
    // gives list[0] without repeat, or the last item (list[2]) under repeat all.
    EXPECT_EQ(order.peek_next(list, stranger, false), list[0]);
    EXPECT_EQ(order.previous_track(list, stranger), list[0]);

    order.configure(QStringLiteral("continuous"), QStringLiteral("all"));
    EXPECT_EQ(order.next_track(list, list[2], false), list[0]);
    EXPECT_EQ(order.previous_track(list, list[0]), list[2]);
    EXPECT_EQ(order.previous_track(list, stranger), list[2]);

    order.configure(QStringLiteral("continuous"), QStringLiteral("one"));
    // Repeat one holds the current item only for an automatic advance (true); a manual one (false)
    // still moves on to list[2].
    EXPECT_EQ(order.next_track(list, list[1], true), list[1]);
    EXPECT_EQ(order.next_track(list, list[1], false), list[2]);
    EXPECT_EQ(order.previous_track(list, list[0]), list[0]);

    // An unknown order and an unknown repeat value fall back to continuous and off.
    order.configure(QStringLiteral("random"), QStringLiteral("twice"));
    EXPECT_EQ(order.order_mode(), QStringLiteral("continuous"));
    EXPECT_EQ(order.repeat_mode(), QStringLiteral("off"));
}

// Properties over many seeds: cycles are permutations that never open with the track that just
// ended, and a peek followed by a next yields the same track.
TEST(PlaybackOrderTest, ShuffleCyclesOverManySeeds)
{
    // Seeds 1..300 give list sizes 1 + seed % 7, so 1 to 7 items. Odd seeds use repeat off and
    // even seeds repeat all. For example, seed 10 gives 4 items, repeat all, and a start at
    // list[2].
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const int count = 1 + int(seed % 7);
        const auto list = items(count);
        Order order{Order::Random(seed)};
        order.configure(QStringLiteral("shuffle"), seed % 2 ? QStringLiteral("off") : QStringLiteral("all"));
        Item current = list[seed % count];
        order.begin(list, current);
        for (int cycle = 0; cycle < 3; ++cycle) {
            // In each cycle, the count - 1 automatic steps must reach every other item once, so
            // the set ends with count members.
            std::set<Item> seen = {current};
            for (int step = 1; step < count; ++step) {
                const auto peeked = order.peek_next(list, current, true);
                const auto next = order.next_track(list, current, true);
                ASSERT_EQ(peeked, next);
                ASSERT_TRUE(seen.insert(*next).second) << "seed " << seed;
                current = *next;
            }
            ASSERT_EQ(seen.size(), std::size_t(count));
            // At the end of a cycle the next item is drawn once: two peeks agree, and the manual
            // next returns that drawn item. Even under repeat off, a manual next opens a new
            // cycle, and with two or more items it never starts on the track just played.
            const auto first_peek = order.peek_next(list, current, false);
            ASSERT_EQ(order.peek_next(list, current, false), first_peek); // drawn once
            const auto opening = order.next_track(list, current, false);
            ASSERT_EQ(opening, first_peek);
            if (count > 1) {
                ASSERT_NE(*opening, current) << "seed " << seed;
            }
            current = *opening;
        }
    }
}

TEST(PlaybackOrderTest, ShuffleEdges)
{
    const auto one = items(1);
    // With one item, a manual next under shuffle keeps giving that item.
    Order single{Order::Random(7)};
    single.configure(QStringLiteral("shuffle"), QStringLiteral("off"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(single.next_track(one, one[0], false), one[0]);

    const auto list = items(4);
    Order order{Order::Random(11)};
    order.configure(QStringLiteral("shuffle"), QStringLiteral("one"));
    order.begin(list, list[0]);
    EXPECT_EQ(order.previous_track(list, list[0]), list[0]);
    // Repeat one with an automatic advance replays list[0] and leaves the cycle position at 0,
    // while the manual next below moves to position 1. Previous then goes back to list[0].
    EXPECT_EQ(order.next_track(list, list[0], true), list[0]); // repeat one, automatic: same, position kept
    EXPECT_EQ(order.shuffle_position(), 0);
    const auto second = order.next_track(list, list[0], false);
    EXPECT_EQ(order.shuffle_position(), 1);
    EXPECT_EQ(order.previous_track(list, *second), list[0]);

    // A current that is not at the stored position starts a new cycle from it.
    order.peek_next(list, list[3], false);
    EXPECT_EQ(order.shuffle_order().front(), list[3]);
    EXPECT_EQ(order.shuffle_position(), 0);

    // Changing only the repeat mode keeps the drawn cycle, while leaving shuffle drops it.
    order.configure(QStringLiteral("shuffle"), QStringLiteral("all")); // repeat only: cycle kept
    EXPECT_EQ(order.shuffle_order().size(), 4u);
    order.configure(QStringLiteral("continuous"), QStringLiteral("all"));
    EXPECT_TRUE(order.shuffle_order().empty());
}

} // namespace
