#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillet::platform {

// The spelling dictionary of one language. Every call is safe from several threads at once, since the
// grammar check runs on worker threads.
class SpellChecker {
 public:
  virtual ~SpellChecker() = default;

  // The tag of the dictionary's language, such as "en_US".
  [[nodiscard]] virtual std::string language() const = 0;

  // Whether the dictionary knows `word` (UTF-8, one word without surrounding spaces or punctuation). A word it
  // cannot read counts as correct, so doubt never produces an issue.
  [[nodiscard]] virtual bool isCorrect(std::string_view word) const = 0;

  // Spellings the dictionary proposes for `word`, in its own order of preference; empty when it has none.
  [[nodiscard]] virtual std::vector<std::string> suggestions(std::string_view word) const = 0;
};

}  // namespace quillet::platform
