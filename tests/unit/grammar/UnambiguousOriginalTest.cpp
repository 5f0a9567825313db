#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-dictate/grammar/UnambiguousOriginal.h"

namespace quillet::dictate {
namespace {

GrammarFinding findingAt(std::size_t begin, std::size_t end, std::string replacement) {
  GrammarFinding finding;
  finding.begin = begin;
  finding.end = end;
  finding.replacement = std::move(replacement);
  return finding;
}

// A finding replacing `part`, the `occurrence`-th (from 0) place it is written in `text`, by `replacement`.
GrammarFinding findingOf(std::string_view text, std::string_view part, int occurrence, std::string replacement) {
  std::size_t at = text.find(part);
  for (int skipped = 0; skipped < occurrence; ++skipped) at = text.find(part, at + 1);
  return findingAt(at, at + part.size(), std::move(replacement));
}

TEST(UnambiguousOriginalTest, WidensByWholeWordsUntilOnlyTheFindingMatches) {
  const struct {
    std::string_view name;
    std::string_view text;
    std::string_view part;
    int occurrence;
    std::string replacement;
    std::optional<std::string> original;
    std::optional<std::string> corrected;
  } cases[] = {
      {"unique as it is", "a tset here", "tset", 0, "test", "tset", "test"},
      {"inside another word: the word before", "think i went", "i", 1, "I", "think i", "think I"},
      {"the word before occurs too: then after", "so i went and so i ran", "i", 1, "I", "so i ran", "so I ran"},
      {"no word before: the one after", "i think", "i", 0, "I", "i think", "I think"},
      {"finishes the word it begins in", "xyz tset, tset.", "tset", 1, "test", "tset.", "test."},
      {"never across a line break", "i\ni", "i", 1, "I", std::nullopt, std::nullopt},
      {"gives up after four widenings", "a b c d e a b c d e", "c", 1, "C", std::nullopt, std::nullopt},
  };
  for (const auto& [name, text, part, occurrence, replacement, original, corrected] : cases) {
    const std::vector<GrammarFinding> findings{findingOf(text, part, occurrence, replacement)};
    const auto fix = UnambiguousOriginal(text, findings).of(findings.front());
    EXPECT_EQ(fix.has_value(), original.has_value()) << name;
    if (!fix || !original) continue;
    EXPECT_EQ(fix->original, *original) << name;
    EXPECT_EQ(fix->corrected, *corrected) << name;
  }
}

TEST(UnambiguousOriginalTest, KeepsAnOriginalRepeatedWhereTheSameFixBelongs) {
  const std::string_view text = "one  two  three";
  const std::vector<GrammarFinding> findings{findingOf(text, "  ", 0, " "), findingOf(text, "  ", 1, " ")};
  const UnambiguousOriginal originals(text, findings);
  for (const auto& finding : findings) {
    const auto fix = originals.of(finding);
    ASSERT_TRUE(fix.has_value());
    EXPECT_EQ(fix->original, "  ");
    EXPECT_EQ(fix->corrected, " ");
  }
  // The same text with another fix elsewhere is not the same finding.
  const std::vector<GrammarFinding> different{findingOf(text, "  ", 0, " "), findingOf(text, "  ", 1, "-")};
  const auto fix = UnambiguousOriginal(text, different).of(different.front());
  ASSERT_TRUE(fix.has_value());
  EXPECT_EQ(fix->original, "one  ");
}

TEST(UnambiguousOriginalTest, AnOccurrenceSwallowedByAnEarlierMatchIsNotFindable) {
  // Searching "aa" from the left finds [0, 2) and then [2, 4), never the finding at [1, 3).
  const std::string_view text = "aaaa b";
  const std::vector<GrammarFinding> findings{findingAt(1, 3, "x")};
  const auto fix = UnambiguousOriginal(text, findings).of(findings.front());
  ASSERT_TRUE(fix.has_value());
  EXPECT_EQ(fix->original, "aaaa");
  EXPECT_EQ(fix->corrected, "axa");
}

}  // namespace
}  // namespace quillet::dictate
