#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillet::dictate {

// Render the design previews into `directory`, or into the system's temporary folder.
struct RenderPreviews {
  std::optional<std::string> directory;

  friend bool operator==(const RenderPreviews&, const RenderPreviews&) = default;
};

// Show the recording capsule for `seconds`, then exit.
struct ShowCard {
  static constexpr double kDefaultSeconds = 8;
  double seconds = kDefaultSeconds;

  friend bool operator==(const ShowCard&, const ShowCard&) = default;
};

using DeveloperSwitch = std::variant<RenderPreviews, ShowCard>;

// The developer switch among the command-line arguments (the program name excluded), if any. Arguments are compared
// for exact equality; "--render-previews" is looked for before "--show-card". The card's seconds are the next
// argument as a decimal number; without one, or when it is not a finite number, 8 seconds (a negative number means at
// once).
[[nodiscard]] std::optional<DeveloperSwitch> developerSwitch(const std::vector<std::string>& arguments);

// A whole argument read as a finite decimal floating-point number ("2.5", "-1", "+3", "1e1"); nothing otherwise.
[[nodiscard]] std::optional<double> decimalNumber(std::string_view text);

}  // namespace quillet::dictate
