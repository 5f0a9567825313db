#include "quillet-dictate/grammar/SpacingRule.h"

#include <algorithm>
#include <span>
#include <string>

namespace quillet::dictate {
namespace {

constexpr std::string_view kClosingMarks[] = {",", ".", ";", ":", "!", "?"};
// What may follow a closing mark that ends its word: a closing quote ("“why ?”"). Not a bracket, which makes
// a face of the mark (" :)").
constexpr std::string_view kClosingQuotes[] = {"\"", "”", "’", "»"};

bool isOneOf(std::string_view piece, std::span<const std::string_view> marks) {
  return std::find(marks.begin(), marks.end(), piece) != marks.end();
}

bool onlySpaces(std::string_view piece) { return piece.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

void SpacingRule::find(const ProseText& prose, std::vector<GrammarFinding>& findings) {
  const auto& tokens = prose.tokens();
  for (std::size_t space = 1; space + 1 < tokens.size(); ++space) {
    const std::string_view spaces = prose.textOf(space);
    if (!prose.isSpaceWithinLine(space) || !onlySpaces(spaces)) continue;
    const ProseToken& before = tokens[space - 1];
    const ProseToken& after = tokens[space + 1];
    if (before.isSpace() || after.isSpace() || before.onProgramLine) continue;

    const std::string_view mark = prose.textOf(space + 1);
    const bool markEndsWord =
        space + 2 >= tokens.size() || tokens[space + 2].isSpace() || isOneOf(prose.textOf(space + 2), kClosingQuotes);
    if (isOneOf(mark, kClosingMarks) && markEndsWord && before.isWordOrNumber()) {
      findings.push_back(GrammarFinding{.begin = before.piece.end,
                                        .end = after.piece.end,
                                        .replacement = std::string(mark),
                                        .rule = GrammarFinding::Rule::spacing,
                                        .kind = "punctuation",
                                        .message = "No space goes before “" + std::string(mark) + "”."});
    } else if (spaces.size() >= 2) {
      findings.push_back(GrammarFinding{.begin = before.piece.end,
                                        .end = after.piece.begin,
                                        .replacement = " ",
                                        .rule = GrammarFinding::Rule::spacing,
                                        .kind = "spacing",
                                        .message = "Use one space between words."});
    }
  }
}

}  // namespace quillet::dictate
