#include "quillet-dictate/grammar/CapitalizationRule.h"

#include <algorithm>
#include <string>

#include "common/text/UnicodeText.h"

namespace quillet::dictate {
namespace {

constexpr std::string_view kPronounForms[] = {"i", "i'm", "i've", "i'll", "i'd", "i’m", "i’ve", "i’ll", "i’d"};

bool isPronoun(std::string_view word) {
  return std::find(std::begin(kPronounForms), std::end(kPronounForms), word) != std::end(kPronounForms);
}

// "(i)", "ii)" and "i." or "a." opening a line number a list.
bool numbersList(const ProseText& prose, std::size_t index) {
  const auto& tokens = prose.tokens();
  if (index > 0 && prose.textOf(index - 1) == "(") return true;
  if (index + 1 >= tokens.size()) return false;
  const std::string_view after = prose.textOf(index + 1);
  return after == ")" || (after == "." && tokens[index].startsLine);
}

// `word` with its first user-perceived character in capitals.
std::string capitalized(std::string_view word) {
  std::string result;
  bool first = true;
  text::forEachCharacter(word, [&](std::string_view character) {
    result += first ? text::uppercased(character) : std::string(character);
    first = false;
  });
  return result;
}

}  // namespace

void CapitalizationRule::find(const ProseText& prose, std::vector<GrammarFinding>& findings) {
  const auto& tokens = prose.tokens();
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    if (!prose.isProseWord(index) || numbersList(prose, index)) continue;
    const ProseToken& token = tokens[index];
    const std::string_view word = prose.textOf(index);
    if (isPronoun(word)) {
      // A lone "i" beside code is more likely a variable than the pronoun.
      if (!prose.standsAlone(index) || token.onProgramLine) continue;
      findings.push_back(GrammarFinding{.begin = token.piece.begin,
                                        .end = token.piece.end,
                                        .replacement = capitalized(word),
                                        .rule = GrammarFinding::Rule::capitalization,
                                        .kind = "capitalization",
                                        .message = "The pronoun “I” is always written as a capital letter."});
      continue;
    }
    if (!token.startsClosedSentence || token.piece.hasUppercase || !text::leadingCodePointOf(word).isLowercase)
      continue;
    findings.push_back(GrammarFinding{.begin = token.piece.begin,
                                      .end = token.piece.end,
                                      .replacement = capitalized(word),
                                      .rule = GrammarFinding::Rule::capitalization,
                                      .kind = "capitalization",
                                      .message = "A sentence begins with a capital letter."});
  }
}

}  // namespace quillet::dictate
