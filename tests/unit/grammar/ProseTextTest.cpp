#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillet-dictate/grammar/ProseText.h"

namespace quillet::dictate {
namespace {

// The first token of `prose` that reads `word`.
std::optional<ProseToken> tokenOf(const ProseText& prose, std::string_view word) {
  for (const ProseToken& token : prose.tokens()) {
    if (prose.textOf(token) == word) return token;
  }
  return std::nullopt;
}

TEST(ProseTextTest, TellsCodeFromProse) {
  const struct {
    std::string_view text;
    std::string_view word;
    bool inCode;
  } cases[] = {
      {"see https://example.com/path now", "https", true},
      {"see https://example.com/path now", "now", false},
      {"mail jane.doe@example.com", "jane.doe@example.com", true},
      {"open /usr/share/dict", "usr", true},
      {"open C:\\Temp now", "Temp", true},
      {"call snake_case", "snake_case", true},
      {"call camelCase", "camelCase", true},
      {"call abc123", "abc123", true},
      {"use example.com", "example.com", true},
      {"say e.g. this", "e.g", true},
      {"ask @jane", "@jane", true},
      {"tag #topic", "topic", true},
      {"use $HOME", "HOME", true},
      {"run --verbose", "verbose", true},
      {"x = 1", "=", true},
      {"a well-known word", "known", false},
      {"it's fine", "it's", false},
      {"(quoted), fine", "quoted", false},
      {"“curly” quotes", "curly", false},
      {"stop—go", "go", false},
      {"say \"hello!\"", "hello", false},
      {"a — dash", "—", false},
  };
  for (const auto& [text, word, inCode] : cases) {
    const ProseText prose(text);
    const auto token = tokenOf(prose, word);
    ASSERT_TRUE(token.has_value()) << text;
    EXPECT_EQ(token->inCode, inCode) << text << " / " << word;
  }
}

TEST(ProseTextTest, FindsWhereSentencesAndLinesBegin) {
  const struct {
    std::string_view text;
    std::string_view word;
    bool startsSentence;
    bool startsClosedSentence;
    bool startsLine;
  } cases[] = {
      {"first words.", "first", true, true, true},
      {"first words", "first", true, false, true},
      {"One. two three.", "two", true, true, false},
      {"One! two?", "two", true, true, false},
      {"One? \"two\" three.", "two", true, true, false},
      {"One... two.", "two", false, false, false},
      {"Ask Dr. who.", "who", false, false, false},
      {"Ask J. who.", "who", false, false, false},
      {"Use e.g. this.", "this", false, false, false},
      {"Go to example.com. then", "then", false, false, false},
      {"1. item.", "item", false, false, false},
      {"It was 1999. then it ended.", "then", true, true, false},
      {"Hi,\nthere you are.", "there", false, false, true},
      {"- item one", "item", true, false, true},
  };
  for (const auto& [text, word, startsSentence, startsClosedSentence, startsLine] : cases) {
    const ProseText prose(text);
    const auto token = tokenOf(prose, word);
    ASSERT_TRUE(token.has_value()) << text;
    EXPECT_EQ(token->startsSentence, startsSentence) << text;
    EXPECT_EQ(token->startsClosedSentence, startsClosedSentence) << text;
    EXPECT_EQ(token->startsLine, startsLine) << text;
  }
}

TEST(ProseTextTest, MarksEveryTokenOfALineThatHoldsCode) {
  const ProseText prose("for i in range(3):\nand i went");
  std::vector<std::string> onProgramLine;
  for (const ProseToken& token : prose.tokens()) {
    if (token.isWord() && token.onProgramLine) onProgramLine.emplace_back(prose.textOf(token));
  }
  EXPECT_EQ(onProgramLine, (std::vector<std::string>{"for", "i", "in", "range"}));
}

}  // namespace
}  // namespace quillet::dictate
