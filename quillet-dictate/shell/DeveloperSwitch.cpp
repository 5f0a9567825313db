#include "quillet-dictate/shell/DeveloperSwitch.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillet::dictate {

namespace {

// The argument after the first one equal to `name`, if it has one.
std::optional<std::optional<std::string>> valueAfter(const std::vector<std::string>& arguments, std::string_view name) {
  const auto found = std::find(arguments.begin(), arguments.end(), name);
  if (found == arguments.end()) return std::nullopt;
  if (std::next(found) == arguments.end()) return std::optional<std::string>();
  return std::optional<std::string>(*std::next(found));
}

}  // namespace

std::optional<double> decimalNumber(std::string_view text) {
  // from_chars takes no plus sign; a decimal number may have one.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // "inf" and "nan" read as numbers, but a card shown for ever or for no defined time is not what anyone asked for.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<DeveloperSwitch> developerSwitch(const std::vector<std::string>& arguments) {
  if (const auto directory = valueAfter(arguments, "--render-previews")) return RenderPreviews{*directory};
  if (const auto seconds = valueAfter(arguments, "--show-card")) {
    const auto parsed = seconds->has_value() ? decimalNumber(**seconds) : std::nullopt;
    return ShowCard{std::max(0.0, parsed.value_or(ShowCard::kDefaultSeconds))};
  }
  return std::nullopt;
}

}  // namespace quillet::dictate
