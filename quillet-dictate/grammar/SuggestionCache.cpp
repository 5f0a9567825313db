#include "quillet-dictate/grammar/SuggestionCache.h"

#include <utility>

namespace quillet::dictate {

std::optional<std::vector<std::string>> SuggestionCache::find(std::string_view word) const {
  const std::lock_guard lock(mutex_);
  const auto* found = entries_.find(std::string(word));
  if (found == nullptr) return std::nullopt;
  return *found;
}

void SuggestionCache::remember(std::string word, std::vector<std::string> suggestions) {
  const std::lock_guard lock(mutex_);
  entries_.set(word, std::move(suggestions));
}

}  // namespace quillet::dictate
