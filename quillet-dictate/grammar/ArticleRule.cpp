#include "quillet-dictate/grammar/ArticleRule.h"

#include <string>

#include "quillet-dictate/grammar/ArticleSound.h"

namespace quillet::dictate {

void ArticleRule::find(const ProseText& prose, std::vector<GrammarFinding>& findings) {
  const auto& tokens = prose.tokens();
  for (std::size_t article = 0; article < tokens.size(); ++article) {
    const std::string_view written = prose.textOf(article);
    const bool isA = written == "a" || written == "A";
    const bool isAn = written == "an" || written == "An";
    if ((!isA && !isAn) || !prose.isProseWord(article) || !prose.standsAlone(article)) continue;
    if (written == "A" && !tokens[article].startsSentence && !tokens[article].startsLine) continue;
    const auto next = prose.nextWordInLine(article);
    if (!next || !prose.isProseWord(*next)) continue;
    const text::WordPiece& word = tokens[*next].piece;
    const auto sound = ArticleSound::of(prose.textOf(*next), word.hasUppercase && !word.hasLowercase);
    const bool wantsAn = sound == ArticleSound::Sound::vowel;
    if (sound == ArticleSound::Sound::either || wantsAn == isAn) continue;

    const std::size_t begin = tokens[article].piece.begin;
    const std::string_view rest = prose.text().substr(tokens[article].piece.end, word.end - tokens[article].piece.end);
    const std::string corrected =
        (wantsAn ? std::string(written) + "n" : std::string(written.substr(0, 1))) + std::string(rest);
    findings.push_back(GrammarFinding{.begin = begin,
                                      .end = word.end,
                                      .replacement = corrected,
                                      .rule = GrammarFinding::Rule::article,
                                      .kind = "grammar",
                                      .message = wantsAn
                                                     ? "Use “an” before a word that begins with a vowel sound."
                                                     : "Use “a” before a word that begins with a consonant sound."});
  }
}

}  // namespace quillet::dictate
