// The checker over the real dictionary: nuspell with Debian's hunspell-en-us.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/MemoryDefaultsStore.h"
#include "platform/linux/nuspell/NuspellSpellChecker.h"
#include "quillet-dictate/grammar/GrammarChecker.h"
#include "tests/unit/grammar/GrammarTestSupport.h"

namespace quillet::dictate {
namespace {

using test::Fix;
using test::fixesOf;

class NuspellGrammarTest : public ::testing::Test {
 protected:
  // Loading takes a few tens of milliseconds, so the tests share one dictionary.
  static void SetUpTestSuite() {
    auto opened = platform::nuspell::NuspellSpellChecker::open("en_US");
    ASSERT_TRUE(opened.hasValue()) << opened.error().description();
    dictionary_ = std::move(opened).value().release();
  }
  static void TearDownTestSuite() {
    delete dictionary_;
    dictionary_ = nullptr;
  }

  platform::fake::MemoryDefaultsStore store_;
  GrammarChecker checker_{*dictionary_, store_};

  static inline platform::nuspell::NuspellSpellChecker* dictionary_ = nullptr;
};

struct SentenceCase {
  std::string_view name;
  std::string_view text;
  std::vector<Fix> fixes;
};

TEST_F(NuspellGrammarTest, FindsMisspellingsAndGrammarWithAGoodFirstSuggestion) {
  const SentenceCase cases[] = {
      {"letters swapped", "This is a tset.", {{"tset", "test"}}},
      {"i before e", "I will recieve it.", {{"recieve", "receive"}}},
      {"a capitalised slip", "Teh cat sat.", {{"Teh", "The"}}},
      {"a capitalised misspelling", "Beleive me.", {{"Beleive", "Believe"}}},
      {"the first letters swapped", "Where is hte key?", {{"hte", "the"}}},
      {"a common misspelling", "We definately agree.", {{"definately", "definitely"}}},
      {"a vowel wrong", "Keep them seperate.", {{"seperate", "separate"}}},
      {"a consonant missing", "It occured today.", {{"occured", "occurred"}}},
      {"a letter too many", "Wait untill noon.", {{"untill", "until"}}},
      {"run together", "I like it alot.", {{"alot", "a lot"}}},
      {"their", "It is thier house.", {{"thier", "their"}}},
      {"a repeated word", "I saw the the cat.", {{"the the", "the"}}},
      {"a before a vowel", "She ate a apple.", {{"a apple", "an apple"}}},
      {"a before a silent h", "It took a hour.", {{"a hour", "an hour"}}},
      {"an before a consonant sound", "He is an user.", {{"an user", "a user"}}},
      {"a lower-case sentence start", "the cat sat.", {{"the", "The"}}},
      {"a lone i", "Yes, i think so.", {{"Yes, i", "Yes, I"}}},
      {"a doubled space", "One  two.", {{"  ", " "}}},
      {"a space before a comma", "Hello , world.", {{" ,", ","}}},
  };
  for (const auto& [name, text, fixes] : cases) {
    const auto checked = checker_.check(text);
    EXPECT_EQ(fixesOf(checked.errors), fixes) << name;
    test::expectFixesTouchOnlyTheirIssues(text, checked);
  }
}

TEST_F(NuspellGrammarTest, LeavesCleanProseCodeAddressesAndNamesAlone) {
  const std::string_view texts[] = {
      "Yesterday Priya Raman and Siobhan O'Connor met Dr. Okonkwo in Zürich to review the quarterly report. "
      "They opened https://example.com/reports/q3?id=42 and wrote to finance@example.org about it. "
      "The script lives in ~/projects/quillet/scripts/build_all.sh and calls parseConfig() with max_retries set to 3. "
      "An hour later, a user from a university in the UK asked an honest question about an MBA program. "
      "It's a one-off, isn't it? We'll see; the team has until Friday.",
      "The café served a naïve but well-known crème brûlée, and the résumé was pre-built.",
      "I don't think we've met: I'm Ana, and I'd like a URL for the FAQ.",
      "Priya called. Siobhan answered. Okonkwo laughed. Aoife left. Saoirse stayed. Tomasz waved.",
      "Run `npm install` then open http://localhost:8080/index.html in Firefox or Chromium.",
  };
  for (const std::string_view text : texts) {
    const auto checked = checker_.check(text);
    EXPECT_EQ(fixesOf(checked.errors), std::vector<Fix>{}) << text;
    EXPECT_TRUE(checked.issues.empty()) << text;
  }
}

TEST_F(NuspellGrammarTest, EveryFixInMessyTextChangesOnlyItsOwnIssues) {
  const struct {
    std::string_view text;
    std::size_t issues;
  } cases[] = {
      {"i think its a good idea , but i am not sure. the the team meets at 3pm in room B.  We will recieve a "
       "update from Priya then. A hour later, an user asked: \"which one is it ?\" I said i dont know.",
       12},
      {"Ths is teh  first draft.Please reveiw it, and and send it back.\n\nthanks, i owe you one. Thanks again!", 6},
      {"Café — naïve tset. Zürich, Kraków and São Paulo are citys ; the the end.", 4},
  };
  for (const auto& [text, issues] : cases) {
    const auto checked = checker_.check(text);
    EXPECT_EQ(checked.issues.size(), issues) << text;
    test::expectFixesTouchOnlyTheirIssues(text, checked);
  }
}

TEST_F(NuspellGrammarTest, MeasuresOffsetsInUtf16UnitsAfterNonAsciiText) {
  const std::string text = "Café — tset";
  const auto checked = checker_.check(text);
  ASSERT_EQ(checked.issues.size(), 1U);
  EXPECT_EQ(checked.issues[0].start, 7);
  EXPECT_EQ(checked.issues[0].end, 11);
  EXPECT_EQ(checked.issues[0].replacement, "test");
  EXPECT_EQ(fixesOf(checked.errors), (std::vector<Fix>{{"tset", "test"}}));
  test::expectFixesTouchOnlyTheirIssues(text, checked);
}

TEST_F(NuspellGrammarTest, TheUsersWordsStayKnownToALaterChecker) {
  const std::string_view text = "Deploy it with kubectl today.";
  ASSERT_EQ(fixesOf(checker_.check(text).errors).size(), 1U);
  ASSERT_EQ(checker_.addToDictionary("kubectl"), succeeded());
  EXPECT_TRUE(checker_.check(text).issues.empty());
  const GrammarChecker later(*dictionary_, store_);
  EXPECT_TRUE(later.check(text).issues.empty());
}

}  // namespace
}  // namespace quillet::dictate
