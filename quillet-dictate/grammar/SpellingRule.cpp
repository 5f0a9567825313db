#include "quillet-dictate/grammar/SpellingRule.h"

#include "common/text/Diacritics.h"
#include "common/text/UnicodeText.h"
#include "quillet-dictate/grammar/SuggestionOrder.h"

namespace quillet::dictate {

SpellingRule::SpellingRule(const platform::SpellChecker& dictionary, const UserDictionary& userWords)
    : dictionary_(dictionary), userWords_(userWords) {}

void SpellingRule::find(const ProseText& prose, std::vector<GrammarFinding>& findings) const {
  std::size_t lookups = 0;
  for (std::size_t index = 0; index < prose.tokens().size(); ++index) {
    if (!isChecked(prose, index) || isKnown(prose, index)) continue;
    const std::string_view word = prose.textOf(index);
    const auto suggestion = bestSuggestion(word, lookups);
    if (!suggestion) continue;
    const text::WordPiece& piece = prose.tokens()[index].piece;
    // A capitalised word where a sentence or line begins is more often a name than a slip ("Priya" → "Oriya"):
    // it is flagged only when the suggestion is an ordinary word a slip could have made of it ("Teh" → "The").
    if (piece.startsUppercase &&
        (!dictionary_.isCorrect(text::lowercased(*suggestion)) || !SuggestionOrder::isTypingSlip(word, *suggestion))) {
      continue;
    }
    findings.push_back(GrammarFinding{
        .begin = piece.begin,
        .end = piece.end,
        .replacement = *suggestion,
        .rule = GrammarFinding::Rule::spelling,
        .kind = "spelling",
        .message = "“" + std::string(word) + "” is not in the dictionary; did you mean “" + *suggestion + "”?"});
  }
}

bool SpellingRule::isChecked(const ProseText& prose, std::size_t index) const {
  if (!prose.isProseWord(index)) return false;
  const ProseToken& token = prose.tokens()[index];
  const text::WordPiece& piece = token.piece;
  if (piece.size() > kLongestWord) return false;
  if (piece.hasUppercase && !piece.hasLowercase) return false;
  if (piece.startsUppercase && !token.startsSentence && !token.startsLine) return false;
  // Only a short piece can be one character; counting needs the grapheme rules, so it is asked for those alone.
  constexpr std::size_t kLongestCharacter = 8;
  return piece.size() > kLongestCharacter || text::characterCount(prose.textOf(index)) > 1;
}

bool SpellingRule::isKnown(const ProseText& prose, std::size_t index) const {
  const std::string_view word = prose.textOf(index);
  if (dictionary_.isCorrect(word) || userWords_.contains(word)) return true;
  // English dictionaries often know a borrowed word only without its accents ("cafe" for "café").
  if (const std::string bare = text::withoutDiacritics(word); bare != word && dictionary_.isCorrect(bare)) return true;
  // "pre-built": the part is a prefix the dictionary knows only joined to the next part ("prebuilt").
  const auto& tokens = prose.tokens();
  const auto joinedIsKnown = [&](std::size_t first) {
    const bool hyphenated = first + 2 < tokens.size() && prose.textOf(first + 1) == "-" && tokens[first].isWord() &&
                            tokens[first + 2].isWord();
    return hyphenated && dictionary_.isCorrect(std::string(prose.textOf(first)) + std::string(prose.textOf(first + 2)));
  };
  return joinedIsKnown(index) || (index >= 2 && joinedIsKnown(index - 2));
}

std::optional<std::string> SpellingRule::bestSuggestion(std::string_view word, std::size_t& lookups) const {
  auto ranked = cache_.find(word);
  if (!ranked) {
    if (lookups == kMostLookupsPerCheck) return std::nullopt;
    ++lookups;
    ranked = SuggestionOrder::ranked(word, dictionary_.suggestions(word));
    cache_.remember(std::string(word), *ranked);
  }
  for (const std::string& suggestion : *ranked) {
    if (!suggestion.empty() && suggestion != word) return suggestion;
  }
  return std::nullopt;
}

}  // namespace quillet::dictate
