#include "platform/Processors.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vantrel {
namespace {

TEST(ProcessorsTest, CountsTheProcessorsTheAffinityAllows) {
    const std::size_t all = UsableProcessors();
    EXPECT_GE(all, 1u);
#if defined(__linux__)
    // As `taskset -c N` starts a program: the count follows, where the standard library's
    // count stays at every processor of the machine.
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(UsableProcessors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(UsableProcessors(), all);
#endif
}

}  // namespace
}  // namespace vantrel
