#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result/Expected.h"
#include "quillet-dictate/grammar/GrammarError.h"

namespace quillet::dictate {

class GrammarChecker;

// The bridge to the local grammar checker, through which the capsule and the writing tab check a field's
// text. Called off the main thread; it touches nothing but the checker, which is safe from any thread.
class HarperBridge {
 public:
  // One issue in the checker's own form: where it lies in the checked text, in UTF-16 units, and what it
  // suggests.
  struct Issue {
    int start = 0;
    int end = 0;
    std::string message;
    std::optional<std::string> replacement;
    std::string kind;

    friend bool operator==(const Issue&, const Issue&) = default;
  };

  // Without a checker (no dictionary could be loaded) every check answers no issue.
  explicit HarperBridge(std::shared_ptr<GrammarChecker> checker = nullptr);

  // The issues of `text` in text order.
  [[nodiscard]] std::vector<Issue> check(std::string_view text) const;

  // The same issues as the capsule shows them: each `original` occurs in `text` exactly as written, and
  // nowhere the fix would not belong (an issue for which no such original exists is left out); each has a
  // new id. The same fix in several places is one error, since a fix changes every occurrence.
  [[nodiscard]] std::vector<GrammarError> checkAsGrammarErrors(std::string_view text) const;

  // Both forms from one check, for the writing tab that keeps both.
  struct Checked {
    std::vector<Issue> issues;
    std::vector<GrammarError> errors;
  };
  [[nodiscard]] Checked checkBoth(std::string_view text) const;

  // Adds `word` to the user's dictionary, so later checks no longer flag it; fails without a checker.
  Status addToDictionary(std::string_view word);

 private:
  std::shared_ptr<GrammarChecker> checker_;
};

}  // namespace quillet::dictate
