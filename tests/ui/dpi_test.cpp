/*
 * Checks the DIP-to-pixel conversions and the high-density switch against tables of cases, with 96
 * DPI as a scale of one: dips_to_pixels rounds the scaled value half away from zero,
 * pixels_to_dips returns the float quotient, and is_high_density turns on at 144 DPI.
 */
#include "ui/dpi.h"

#include <gtest/gtest.h>

namespace vup {
namespace {

// Each row is scaled by dpi/96, for example: 1 DIP at 144 DPI is 1.5 and becomes 2, and -1 becomes
// -2; 2 at 120 DPI is 2.5 and becomes 3; -1 at 120 DPI is -1.25 and stays -1.
TEST(DpiTest, DipsToPixelsRoundsHalfAwayFromZeroAsMulDivDoes) {
  struct Case {
    int dips;
    unsigned dpi;
    int pixels;
  };
  const Case cases[] = {
      {design_width, 96, 800},  {design_width, 144, 1200}, {design_height, 120, 750}, {design_height, 192, 1200},
      {0, 144, 0},              {1, 120, 1},               {1, 144, 2},               {2, 120, 3},
      {3, 112, 4},              {7, 168, 12},              {-1, 144, -2},             {-2, 120, -3},
      {-1, 120, -1},            {1000000, 480, 5000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dips << " DIPs at " << c.dpi << " DPI");
    EXPECT_EQ(dips_to_pixels(c.dips, c.dpi), c.pixels);
  }
}

// Here 3 pixels at 144 DPI give 3*96/144 = 2.0 DIPs, and 1 at 120 DPI gives 0.8. The 143 DPI row
// pins the density switch just below 144.
TEST(DpiTest, PixelsToDipsUndoesTheScalingAndTheArtSwitchesAt144) {
  struct Case {
    int pixels;
    unsigned dpi;
    float dips;
    bool high_density;
  };
  const Case cases[] = {
      {800, 96, 800.0f, false}, {1000, 120, 800.0f, false}, {1200, 144, 800.0f, true},
      {1600, 192, 800.0f, true}, {3, 144, 2.0f, true},      {1, 120, 0.8f, false},
      {-3, 144, -2.0f, true},   {0, 143, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels << " pixels at " << c.dpi << " DPI");
    EXPECT_FLOAT_EQ(pixels_to_dips(c.pixels, c.dpi), c.dips);
    EXPECT_EQ(is_high_density(c.dpi), c.high_density);
  }
}

}  // namespace
}  // namespace vup
