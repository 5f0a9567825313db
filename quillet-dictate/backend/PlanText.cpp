#include "quillet-dictate/backend/PlanText.h"

#include <cctype>
#include <cstddef>

namespace quillet::dictate {

namespace {

constexpr std::size_t kMostOptions = 4;

std::string_view trimmed(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}

std::string_view trimmedBlanks(std::string_view text) { return trimmed(text, " \t"); }

// Whether `line` opens with `prefix` (lower-case ASCII) in any case; `rest` receives what follows it.
bool opensWith(std::string_view line, std::string_view prefix, std::string_view& rest) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t index = 0; index < prefix.size(); ++index) {
    if (std::tolower(static_cast<unsigned char>(line[index])) != prefix[index]) return false;
  }
  rest = line.substr(prefix.size());
  return true;
}

}  // namespace

ActionPlan parsePlanOutput(std::string_view raw) {
  ActionPlan plan;
  std::size_t begin = 0;
  while (begin <= raw.size()) {
    const std::size_t end = std::min(raw.find('\n', begin), raw.size());
    const std::string_view line = trimmedBlanks(raw.substr(begin, end - begin));
    begin = end + 1;
    std::string_view rest;
    if (line.empty()) continue;
    if (opensWith(line, "reading:", rest)) {
      plan.reading = std::string(trimmedBlanks(rest));
      continue;
    }
    if (!opensWith(line, "option:", rest)) continue;
    rest = trimmed(trimmedBlanks(rest), "\"'");
    if (rest.empty()) continue;
    const auto bar = rest.find('|');
    const std::string_view label = trimmedBlanks(rest.substr(0, bar));
    const std::string_view why = bar == std::string_view::npos ? std::string_view() : trimmedBlanks(rest.substr(bar + 1));
    if (label.empty()) continue;
    plan.options.push_back({std::string(label), std::string(why)});
  }
  if (plan.options.size() > kMostOptions) plan.options.resize(kMostOptions);
  return plan;
}

}  // namespace quillet::dictate
