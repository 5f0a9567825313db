#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::dictate {

// The ranked suggestions of words already looked up. A dictionary takes tens of milliseconds to suggest
// spellings for one word, and the field is checked again after every pause in typing with the same
// misspellings in it. Holds at most `capacity` words and starts afresh when full. Safe from any thread.
class SuggestionCache {
 public:
  explicit SuggestionCache(std::size_t capacity) : capacity_(capacity) {}

  [[nodiscard]] std::optional<std::vector<std::string>> find(std::string_view word) const;
  void remember(std::string word, std::vector<std::string> suggestions);

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::string>, std::less<>> entries_;
};

}  // namespace quillet::dictate
