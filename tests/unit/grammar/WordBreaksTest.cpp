#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/text/WordBreaks.h"

namespace quillet::text {
namespace {

using Kind = WordPiece::Kind;

// The pieces of `text` as "text:kind" strings, so a table can spell them out.
std::vector<std::string> described(std::string_view text) {
  std::vector<std::string> described;
  for (const WordPiece& piece : wordPieces(text)) {
    const char* kind = piece.kind == Kind::word         ? "w"
                       : piece.kind == Kind::number     ? "n"
                       : piece.kind == Kind::whiteSpace ? "s"
                                                        : "o";
    described.push_back(std::string(text.substr(piece.begin, piece.size())) + ":" + kind);
  }
  return described;
}

TEST(WordBreaksTest, CutsTextIntoWordsNumbersSpacesAndMarks) {
  const struct {
    std::string_view name;
    std::string_view text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"empty", "", {}},
      {"words and punctuation", "Hello,  world.", {"Hello:w", ",:o", "  :s", "world:w", ".:o"}},
      {"apostrophes stay inside", "don't it’s", {"don't:w", " :s", "it’s:w"}},
      {"hyphens separate", "well-known", {"well:w", "-:o", "known:w"}},
      {"numbers", "3.14 1,000", {"3.14:n", " :s", "1,000:n"}},
      {"letters with digits are words", "abc123", {"abc123:w"}},
      {"non-ascii letters", "Café — naïve", {"Café:w", " :s", "—:o", " :s", "naïve:w"}},
      {"line breaks are pieces of their own", "a \nb", {"a:w", " :s", "\n:s", "b:w"}},
  };
  for (const auto& [name, text, pieces] : cases) EXPECT_EQ(described(text), pieces) << name;
}

TEST(WordBreaksTest, DescribesTheLettersOfEachWord) {
  const struct {
    std::string_view word;
    bool hasDigit, hasUppercase, hasLowercase, startsUppercase, lowerBeforeUpper;
  } cases[] = {
      {"plain", false, false, true, false, false}, {"Name", false, true, true, true, false},
      {"NASA", false, true, false, true, false},   {"camelCase", false, true, true, false, true},
      {"mp3", true, false, true, false, false},    {"Émile", false, true, true, true, false},
  };
  for (const auto& expected : cases) {
    const auto pieces = wordPieces(expected.word);
    ASSERT_EQ(pieces.size(), 1U) << expected.word;
    const WordPiece& piece = pieces.front();
    EXPECT_EQ(piece.kind, Kind::word) << expected.word;
    EXPECT_EQ(piece.hasDigit, expected.hasDigit) << expected.word;
    EXPECT_EQ(piece.hasUppercase, expected.hasUppercase) << expected.word;
    EXPECT_EQ(piece.hasLowercase, expected.hasLowercase) << expected.word;
    EXPECT_EQ(piece.startsUppercase, expected.startsUppercase) << expected.word;
    EXPECT_EQ(piece.lowerBeforeUpper, expected.lowerBeforeUpper) << expected.word;
  }
}

TEST(WordBreaksTest, CoversIllFormedTextWholeWithByteOffsets) {
  const std::string text = "ab\xFF\xFE cd\xC3";
  const auto pieces = wordPieces(text);
  ASSERT_FALSE(pieces.empty());
  std::size_t covered = 0;
  for (const WordPiece& piece : pieces) {
    EXPECT_EQ(piece.begin, covered);
    EXPECT_LT(piece.begin, piece.end);
    covered = piece.end;
  }
  EXPECT_EQ(covered, text.size());
  EXPECT_TRUE(pieces[0].hasLineBreak == false && pieces[0].kind == Kind::word);
  const auto spaceAfter = wordPieces("x\r\ny");
  ASSERT_EQ(spaceAfter.size(), 3U);
  EXPECT_TRUE(spaceAfter[1].hasLineBreak);
}

}  // namespace
}  // namespace quillet::text
