// Every built-in filter gives the same bytes through its faster form as through the
// reference (accessor-based) form, on seeded pictures of several sizes, with sliders in
// and far outside their range, each flag, and both single-buffer settings.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "effects/filters.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

class FastFilters : public EngineTest {
 protected:
  void TearDown() override {
    rvl::testing::useReferenceFilters(false);
    EngineTest::TearDown();
  }
};

std::vector<uint8_t> seededPicture(int w, int h, uint32_t seed) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (uint8_t& b : p) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  // Some flat stretches, where thresholds and neighbourhood tests go the other way.
  for (size_t i = 0; i < p.size() / 3; ++i) p[i] = uint8_t(i / 64 % 2 ? 200 : 40);
  return p;
}

TEST_F(FastFilters, MatchTheReferenceBitForBit) {
  std::vector<FilterArgs> argSets;
  for (auto sliders : {std::array<int, 6>{500, 500, 500, 500, 500, 500}, std::array<int, 6>{100, 900, 300, 700, 20, 990},
                       std::array<int, 6>{1000, 0, 1000, 0, 1000, 0}, std::array<int, 6>{-5000, 7000, INT_MIN, INT_MAX, 1, 999}})
    for (int flagSet = 0; flagSet < 3; ++flagSet) {
      FilterArgs a;
      for (int i = 0; i < 6; ++i) a.slider[i] = sliders[i];
      for (int i = 0; i < 6; ++i) a.flag[i] = flagSet == 0 ? 0 : flagSet == 1 ? (i % 2 == 0) : 1;
      argSets.push_back(a);
    }
  int compared = 0;
  for (const BuiltInFilter& filter : kBuiltInFilters) {
    if (fasterFilter(filter.run) == filter.run) continue;
    ++compared;
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 7}, std::pair{37, 23}})
      for (int single : {0, 1})
        for (const FilterArgs& args : argSets) {
          SCOPED_TRACE(::testing::Message() << filter.name << " " << w << "x" << h << " single " << single
                                            << " s1 " << args.slider[0] << " flag1 " << args.flag[0]);
          const std::vector<uint8_t> src = seededPicture(w, h, uint32_t(w * 31 + h));
          std::vector<uint8_t> expected = seededPicture(w, h, 99), fast = expected;
          rvl::testing::useReferenceFilters(true);
          runFilterOnBuffers(src.data(), expected.data(), w, h, filter.name, single, args);
          rvl::testing::useReferenceFilters(false);
          runFilterOnBuffers(src.data(), fast.data(), w, h, filter.name, single, args);
          ASSERT_EQ(fast, expected);
        }
  }
  EXPECT_EQ(compared, 9);
}

// A picture large enough for the rows to be split between workers.
TEST_F(FastFilters, MatchTheReferenceWhenRowsAreSplit) {
  constexpr int w = 640, h = 480;
  FilterArgs args;
  for (int i = 0; i < 6; ++i) args.slider[i] = 200 + 130 * i;
  args.flag[0] = args.flag[2] = args.flag[3] = 1;
  const std::vector<uint8_t> src = seededPicture(w, h, 5);
  for (const BuiltInFilter& filter : kBuiltInFilters) {
    if (fasterFilter(filter.run) == filter.run) continue;
    SCOPED_TRACE(filter.name);
    std::vector<uint8_t> expected(src.size()), fast(src.size());
    rvl::testing::useReferenceFilters(true);
    runFilterOnBuffers(src.data(), expected.data(), w, h, filter.name, 0, args);
    rvl::testing::useReferenceFilters(false);
    runFilterOnBuffers(src.data(), fast.data(), w, h, filter.name, 0, args);
    ASSERT_EQ(fast, expected);
  }
}

}  // namespace
}  // namespace rvl::test
