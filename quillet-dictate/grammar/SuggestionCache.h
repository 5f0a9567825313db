#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime/RecentMap.h"

namespace quillet::dictate {

// The ranked suggestions of words already looked up. A dictionary takes tens of milliseconds to suggest
// spellings for one word, and the field is checked again after every pause in typing with the same
// misspellings in it. Holds the `capacity` words looked up or asked for most recently. Safe from any thread.
class SuggestionCache {
 public:
  explicit SuggestionCache(std::size_t capacity) : entries_(capacity) {}

  [[nodiscard]] std::optional<std::vector<std::string>> find(std::string_view word) const;
  void remember(std::string word, std::vector<std::string> suggestions);

 private:
  mutable std::mutex mutex_;
  // Finding a word makes it recent, so the map changes under a const lookup.
  mutable RecentMap<std::string, std::vector<std::string>> entries_;
};

}  // namespace quillet::dictate
