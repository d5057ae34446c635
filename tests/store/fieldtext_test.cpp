// Numbers as the tables write them: the quick path for tenths writes what
// 'g' with 15 digits writes, for every value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "store/engine/dataset.h"

namespace {

TEST(NumberText, WritesWhatFifteenDigitsWrite) {
  std::vector<double> values{0.0,  -0.0,   0.1,       -0.1,  0.5,    -0.5,   1,       -1,          20.5,
                             -300, -300.5, 65.55,     1e13,  1e14,   1e15,   1e16,    123456789.1, 0.05,
                             1e-7, 0.3,    0.1 + 0.2, 99.95, -12.25, 5e-324, 1.7e308, 2.5,         -2.5};
  std::mt19937_64 random(42);
  std::uniform_int_distribution<int> tenths(-100000, 100000);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(tenths(random) / 10.0);
    values.push_back(tenths(random) * 0.1);  // not always the double nearest to k / 10
    values.push_back(any(random));
  }
  for (double d : values) ASSERT_EQ(store::numberText(d), QString::number(d, 'g', 15)) << d;
}

}  // namespace
