#include "quillet-dictate/shell/DeveloperSwitch.h"

#include <gtest/gtest.h>

namespace quillet::dictate {
namespace {

struct SwitchCase {
  std::vector<std::string> arguments;
  std::optional<DeveloperSwitch> expected;
};

TEST(DeveloperSwitchTest, FindsTheSwitchAndItsValue) {
  const std::vector<SwitchCase> cases = {
      {{}, std::nullopt},
      {{"--dictate-file", "a.wav"}, std::nullopt},
      // Exact equality only.
      {{"--show-card=2"}, std::nullopt},
      {{"--render-previews"}, RenderPreviews{std::nullopt}},
      {{"--render-previews", "/tmp/looks"}, RenderPreviews{"/tmp/looks"}},
      // The previews win wherever they stand.
      {{"--show-card", "2", "--render-previews", "out"}, RenderPreviews{"out"}},
      {{"--show-card"}, ShowCard{8}},
      {{"--show-card", "0.5"}, ShowCard{0.5}},
      {{"--show-card", "2.5"}, ShowCard{2.5}},
      {{"-x", "--show-card", "3", "later"}, ShowCard{3}},
      {{"--show-card", "soon"}, ShowCard{8}},
      {{"--show-card", "2.5s"}, ShowCard{8}},
      {{"--show-card", ""}, ShowCard{8}},
      {{"--show-card", "inf"}, ShowCard{8}},
      {{"--show-card", "nan"}, ShowCard{8}},
      {{"--show-card", "-1"}, ShowCard{0}},
      {{"--show-card", "+1e1"}, ShowCard{10}},
  };
  for (const auto& example : cases) {
    std::string joined;
    for (const auto& argument : example.arguments) joined += "[" + argument + "]";
    EXPECT_EQ(developerSwitch(example.arguments), example.expected) << joined;
  }
}

TEST(DeveloperSwitchTest, DecimalNumbersAreWholeFiniteArguments) {
  EXPECT_EQ(decimalNumber("0.25"), 0.25);
  EXPECT_EQ(decimalNumber(".5"), 0.5);
  EXPECT_EQ(decimalNumber("+2"), 2.0);
  EXPECT_EQ(decimalNumber("+-2"), std::nullopt);
  EXPECT_EQ(decimalNumber(" 2"), std::nullopt);
  EXPECT_EQ(decimalNumber("0x10"), std::nullopt);
  EXPECT_EQ(decimalNumber("1e999"), std::nullopt);
}

}  // namespace
}  // namespace quillet::dictate
