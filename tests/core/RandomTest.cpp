/*
 * Checks that random::seed fixes the sequence from next and that a different seed changes it. It
 * also checks that next stays within [0, MAX] with a mean near one half, and that next01 stays in
 * [0, 1).
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Random.h"

namespace kiln {
namespace {

TEST(RandomTest, SeedingFixesTheSequenceAndValuesStayInRange) {
    auto draw = [](uint32_t seed) {
        random::seed(seed);
        std::vector<int32_t> values;
        for (int i = 0; i < 1000; ++i) {
            values.push_back(random::next());
        }
        return values;
    };
    std::vector<int32_t> first = draw(42);
    EXPECT_EQ(first, draw(42));
    EXPECT_NE(first, draw(43));
    double sum = 0;
    for (int32_t v : first) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, random::MAX);
        // Dividing by MAX scales each draw into [0, 1].
        sum += static_cast<double>(v) / random::MAX;
    }
    // A thousand uniform draws average close to one half.
    EXPECT_NEAR(sum / first.size(), 0.5, 0.05);
    random::seed(1);
    for (int i = 0; i < 1000; ++i) {
        float f = random::next01();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

}  // namespace
}  // namespace kiln
