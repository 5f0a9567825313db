#include "quillet-dictate/views/StyleSheets.h"

#include <gtest/gtest.h>

namespace quillet::dictate::design {
namespace {

TEST(StyleSheetsTest, ColoursBecomeRgbaWithRoundedComponents) {
  EXPECT_EQ(css(Colour{0.635F, 0.349F, 1.0F}), "rgba(162, 89, 255, 1.000)");
  EXPECT_EQ(css(Colour{1.0F, 1.0F, 1.0F, 0.09F}), "rgba(255, 255, 255, 0.090)");
}

}  // namespace
}  // namespace quillet::dictate::design
