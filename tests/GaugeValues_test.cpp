#include "util/GaugeValues.h"

#include <gtest/gtest.h>

#include <climits>

#include "util/Exceptions.h"

namespace {

TEST(GaugeValues, StartsAtZeroOfAHundred) {
  const TGaugeValues gauge;
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 0);
  EXPECT_EQ(gauge.Percent(), 0);
}

TEST(GaugeValues, PositionIsClampedAndPercentTruncated) {
  const struct {
    int32_t max, position, kept, percent;
  } cases[] = {
      {100, 50, 50, 50},
      {100, 150, 100, 100},
      {100, -5, 0, 0},
      {3, 2, 2, 66},
      {2500, 2048, 2048, 81},
      {0, 7, 0, -1},
      {INT_MAX, INT_MAX, INT_MAX, 100},
      {INT_MAX, INT_MAX - 1, INT_MAX - 1, 99},
  };
  for (const auto& c : cases) {
    TGaugeValues gauge;
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.position);
    EXPECT_EQ(gauge.Progress(), c.kept) << c.max << " " << c.position;
    EXPECT_EQ(gauge.Percent(), c.percent) << c.max << " " << c.position;
  }
}

TEST(GaugeValues, LoweringTheMaximumLowersThePosition) {
  TGaugeValues gauge;
  gauge.SetProgress(80);
  gauge.SetMaxValue(30);
  EXPECT_EQ(gauge.Progress(), 30);
  gauge.SetMaxValue(1000);
  EXPECT_EQ(gauge.Progress(), 30);
  EXPECT_EQ(gauge.Percent(), 3);
}

TEST(GaugeValues, RedrawsOnlyWhenTheShownPercentChanges) {
  TGaugeValues gauge;
  gauge.SetMaxValue(1000);
  EXPECT_FALSE(gauge.SetProgress(5));  // still 0 %
  EXPECT_TRUE(gauge.SetProgress(10));  // 1 %
  EXPECT_FALSE(gauge.SetProgress(19));
  EXPECT_TRUE(gauge.SetMaxValue(0));  // nothing shown
  EXPECT_FALSE(gauge.SetProgress(0));
  EXPECT_TRUE(gauge.SetMaxValue(100));  // 0 % shown again
}

TEST(GaugeValues, ANegativeMaximumIsRefusedAndChangesNothing) {
  TGaugeValues gauge;
  gauge.SetProgress(40);
  EXPECT_THROW(gauge.SetMaxValue(-1), EInvalidOperation);
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 40);
}

}  // namespace
