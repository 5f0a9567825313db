#pragma once

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SpellChecker.h"

namespace quillet::platform::fake {

// A dictionary that knows every word but those a test marks as misspelt, each with the suggestions it
// should answer. Scripted before the checks start; the checks may then run on any thread.
class FakeSpellChecker final : public SpellChecker {
 public:
  void misspell(std::string word, std::vector<std::string> suggestions) {
    misspelt_.insert_or_assign(std::move(word), std::move(suggestions));
  }

  std::string language() const override { return "en_US"; }

  bool isCorrect(std::string_view word) const override {
    ++correctnessQueries_;
    return misspelt_.find(word) == misspelt_.end();
  }

  std::vector<std::string> suggestions(std::string_view word) const override {
    ++suggestionQueries_;
    const auto found = misspelt_.find(word);
    if (found == misspelt_.end()) return {};
    return found->second;
  }

  [[nodiscard]] int correctnessQueries() const { return correctnessQueries_.load(); }
  [[nodiscard]] int suggestionQueries() const { return suggestionQueries_.load(); }

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> misspelt_;
  mutable std::atomic<int> correctnessQueries_ = 0;
  mutable std::atomic<int> suggestionQueries_ = 0;
};

}  // namespace quillet::platform::fake
