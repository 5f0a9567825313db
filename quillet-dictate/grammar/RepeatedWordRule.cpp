#include "quillet-dictate/grammar/RepeatedWordRule.h"

#include <algorithm>
#include <string>

#include "common/text/UnicodeText.h"

namespace quillet::dictate {
namespace {

// Words that are doubled on purpose, in lower case.
constexpr std::string_view kDeliberateDoubles[] = {
    "had",   "that",   "is",     "bye",  "no",     "ha",   "haha", "knock", "yeah", "well", "now",   "there", "blah",
    "so",    "very",   "really", "chop", "tut",    "hear", "ho",   "la",    "yes",  "oh",   "go",    "again", "over",
    "round", "pretty", "too",    "wait", "please", "tick", "boom", "bang",  "hip",  "far",  "many",  "more",  "out",
    "dum",   "ta",     "wow",    "boo",  "woo",    "yada", "hey",  "hi",    "ooh",  "bla",  "night", "quick", "come"};

}  // namespace

void RepeatedWordRule::find(const ProseText& prose, std::vector<GrammarFinding>& findings) {
  for (std::size_t first = 0; first < prose.tokens().size(); ++first) {
    if (!prose.isProseWord(first) || !prose.standsAlone(first)) continue;
    const auto second = prose.nextWordInLine(first);
    if (!second || !prose.isProseWord(*second) || !prose.standsAlone(*second)) continue;
    if (prose.tokens()[*second].piece.startsUppercase) continue;
    const std::string word = text::lowercased(prose.textOf(first));
    if (word != text::lowercased(prose.textOf(*second))) continue;
    if (std::find(std::begin(kDeliberateDoubles), std::end(kDeliberateDoubles), word) != std::end(kDeliberateDoubles)) {
      continue;
    }
    const std::string written(prose.textOf(first));
    findings.push_back(GrammarFinding{.begin = prose.tokens()[first].piece.begin,
                                      .end = prose.tokens()[*second].piece.end,
                                      .replacement = written,
                                      .rule = GrammarFinding::Rule::repeatedWord,
                                      .kind = "grammar",
                                      .message = "“" + written + "” is written twice."});
  }
}

}  // namespace quillet::dictate
