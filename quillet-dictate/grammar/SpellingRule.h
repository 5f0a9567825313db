#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SpellChecker.h"
#include "quillet-dictate/grammar/GrammarFinding.h"
#include "quillet-dictate/grammar/ProseText.h"
#include "quillet-dictate/grammar/SuggestionCache.h"
#include "quillet-dictate/grammar/UserDictionary.h"

namespace quillet::dictate {

// Words the dictionary does not know, each with the suggestion a typist most likely meant (SuggestionOrder).
// Not checked, since a dictionary cannot judge them: code, URLs and e-mail addresses, numbers, single
// letters, words in capitals (acronyms), capitalised words inside a sentence (names) and words of the user's
// own list. Accepted too: a word the dictionary knows without its accents ("café"), and a part of a
// hyphenated word that it knows written as one ("pre-built"). A capitalised word where a sentence or line
// begins is flagged only when the dictionary suggests an ordinary word that a slip of the fingers could have
// made of it ("Teh" → "The", but not "Priya" → "Oriya"). A word without any suggestion gives no finding, since
// it offers no fix. Safe from any thread.
class SpellingRule {
 public:
  // Suggestions are slow (tens of milliseconds a word), so one check looks up at most this many words that
  // are not in the cache yet; the rest are found by the checks that follow as the cache fills.
  static constexpr std::size_t kMostLookupsPerCheck = 24;
  static constexpr std::size_t kCachedWords = 1024;
  // Longer runs of letters are no words a dictionary could help with.
  static constexpr std::size_t kLongestWord = 48;  // bytes

  SpellingRule(const platform::SpellChecker& dictionary, const UserDictionary& userWords);

  void find(const ProseText& prose, std::vector<GrammarFinding>& findings) const;

 private:
  [[nodiscard]] bool isChecked(const ProseText& prose, std::size_t index) const;
  [[nodiscard]] bool isKnown(const ProseText& prose, std::size_t index) const;
  // The best suggestion for `word`; nothing when there is none or the lookup budget is spent.
  [[nodiscard]] std::optional<std::string> bestSuggestion(std::string_view word, std::size_t& lookups) const;

  const platform::SpellChecker& dictionary_;
  const UserDictionary& userWords_;
  mutable SuggestionCache cache_{kCachedWords};
};

}  // namespace quillet::dictate
