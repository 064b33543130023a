/*
 * Checks the gap buffer against a plain vector: a fixed random run puts both through the same
 * inserts, erases and clears, and a second test counts owners to see that an erased element lets
 * go of what it held.
 */
#include "base/GapBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace vantrel {
namespace {

// Random inserts and erases, some near the last change and some far, against a vector.
TEST(GapBuffer, BehavesLikeAVector) {
    std::mt19937 rng(7);
    GapBuffer<int> buffer;
    std::vector<int> expected;
    std::size_t last = 0;
    for (int step = 0; step < 20000; ++step) {
        const bool near = rng() % 2 == 0;
        const std::size_t bound = expected.size() + 1;
        // After a clear `last` may lie beyond the end, so the near place is capped at the size,
        // which is still a place to insert.
        std::size_t at = near ? std::min(last + rng() % 3, bound - 1) : rng() % bound;
        if (expected.empty() || rng() % 3 != 0) {
            buffer.insert(at, step);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), step);
        } else {
            // The size itself is no element to erase: with 5 elements, place 5 becomes 4.
            at = std::min(at, expected.size() - 1);
            buffer.erase(at);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        }
        last = at;
        if (step % 997 == 0) {
            buffer.clear();
            expected.clear();
        }
        ASSERT_EQ(buffer.size(), expected.size());
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(buffer[i], expected[i]) << i;
    }
}

TEST(GapBuffer, ErasedElementsAreReleased) {
    GapBuffer<std::shared_ptr<int>> buffer;
    auto held = std::make_shared<int>(1);
    buffer.insert(0, std::make_shared<int>(0));
    buffer.insert(1, held);
    buffer.insert(0, std::make_shared<int>(2));
    // The order is now 2, 0, held. A count of 2 below would mean that a slot in the gap still kept
    // its copy.
    buffer.erase(2);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*buffer[0], 2);
    EXPECT_EQ(*buffer[1], 0);
}

}  // namespace
}  // namespace vantrel
