#include "quillet-dictate/grammar/SuggestionCache.h"

#include <utility>

namespace quillet::dictate {

std::optional<std::vector<std::string>> SuggestionCache::find(std::string_view word) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(word);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void SuggestionCache::remember(std::string word, std::vector<std::string> suggestions) {
  const std::lock_guard lock(mutex_);
  if (entries_.size() >= capacity_ && !entries_.contains(word)) entries_.clear();
  entries_.insert_or_assign(std::move(word), std::move(suggestions));
}

}  // namespace quillet::dictate
