// The checker as the capsule and the writing tab call it, over a scripted dictionary.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quillet-dictate/grammar/GrammarChecker.h"
#include "quillet-dictate/grammar/HarperBridge.h"
#include "tests/unit/grammar/GrammarTestSupport.h"

namespace quillet::dictate {
namespace {

using test::FakeDictionaryChecker;
using test::Fix;
using test::fixesOf;

TEST(GrammarCheckerTest, FlagsMisspeltWordsWithTheBestSuggestion) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("tset", {"stet", "test"});
  const std::string text = "This is a tset.";
  const auto checked = checker.check(text);
  EXPECT_EQ(fixesOf(checked.errors), (std::vector<Fix>{{"tset", "test"}}));
  ASSERT_EQ(checked.issues.size(), 1U);
  EXPECT_EQ(checked.issues[0], (HarperBridge::Issue{.start = 10,
                                                    .end = 14,
                                                    .message = "“tset” is not in the dictionary; did you mean “test”?",
                                                    .replacement = "test",
                                                    .kind = "spelling"}));
  EXPECT_EQ(checked.errors[0].type, "spelling");
  test::expectFixesTouchOnlyTheirIssues(text, checked);
}

TEST(GrammarCheckerTest, LeavesWordsTheDictionaryCannotJudge) {
  // Every word here is one the dictionary would call misspelt, were it looked up.
  const struct {
    std::string_view name;
    std::string_view text;
  } cases[] = {
      {"in a url", "See https://tset.example/tset now."},
      {"in an e-mail address", "Write to tset@example.com now."},
      {"in a path", "Open /tmp/tset now."},
      {"an identifier", "Call tset_value or tsetValue or tset2 now."},
      {"in capitals", "The TSET is here."},
      {"a name inside a sentence", "We met Tset today."},
      {"a number", "It costs 1234 now."},
      {"a single letter", "Pick q now."},
      {"a word too long to be one", "See aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa now."},
  };
  for (const auto& [name, text] : cases) {
    FakeDictionaryChecker checker;
    for (const char* word : {"tset", "Tset", "TSET", "tset_value", "tsetValue", "tset2", "q",
                             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
      checker.dictionary.misspell(word, {"test"});
    }
    EXPECT_TRUE(checker.check(text).issues.empty()) << name;
  }
}

TEST(GrammarCheckerTest, ChecksACapitalisedWordWhereASentenceOrLineBegins) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("Teh", {"Eh", "The"});
  EXPECT_EQ(fixesOf(checker.check("Teh cat sat.").errors), (std::vector<Fix>{{"Teh", "The"}}));
  EXPECT_EQ(fixesOf(checker.check("Hi,\nTeh cat sat.").errors), (std::vector<Fix>{{"Teh", "The"}}));
  EXPECT_TRUE(checker.check("I saw Teh today.").errors.empty());
  // Where a sentence begins, a suggestion that is itself a name, or that no slip could give, marks a name.
  checker.dictionary.misspell("Priya", {"Oriya"});
  checker.dictionary.misspell("oriya", {});
  checker.dictionary.misspell("Okonkwo", {"Wonk"});
  EXPECT_TRUE(checker.check("Priya called. Okonkwo laughed.").errors.empty());
}

TEST(GrammarCheckerTest, AcceptsAHyphenatedPrefixTheDictionaryKnowsJoined) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("pre", {"per"});
  EXPECT_TRUE(checker.check("It is pre-built.").errors.empty());
  checker.dictionary.misspell("prebuilt", {"pre built"});
  EXPECT_EQ(fixesOf(checker.check("It is pre-built.").errors), (std::vector<Fix>{{"pre", "per"}}));
}

TEST(GrammarCheckerTest, LeavesOutAMisspeltWordWithoutSuggestion) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("zqxv", {});
  EXPECT_TRUE(checker.check("It is zqxv here.").issues.empty());
}

TEST(GrammarCheckerTest, SkipsTheUsersOwnWordsAcrossCheckersOverTheSameStore) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("vantix", {"vantage"});
  ASSERT_EQ(fixesOf(checker.check("We use vantix daily.").errors), (std::vector<Fix>{{"vantix", "vantage"}}));

  ASSERT_EQ(checker.checker->addToDictionary("Vantix"), succeeded());
  EXPECT_TRUE(checker.check("We use vantix daily.").issues.empty());

  const GrammarChecker later(checker.dictionary, checker.store);
  EXPECT_TRUE(later.check("We use vantix daily.").issues.empty());
}

TEST(GrammarCheckerTest, MeasuresOffsetsInUtf16UnitsAfterNonAsciiText) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("tset", {"test"});
  // "é" and "—" take one unit each, "😀" two.
  const std::string text = "Café — 😀 tset";
  const auto checked = checker.check(text);
  ASSERT_EQ(checked.issues.size(), 1U);
  EXPECT_EQ(checked.issues[0].start, 10);
  EXPECT_EQ(checked.issues[0].end, 14);
  test::expectFixesTouchOnlyTheirIssues(text, checked);
}

TEST(GrammarCheckerTest, LooksUpABoundedNumberOfNewWordsPerCheckAndRemembersThem) {
  FakeDictionaryChecker checker;
  std::string text;
  constexpr std::size_t kWords = SpellingRule::kMostLookupsPerCheck + 6;
  for (std::size_t index = 0; index < kWords; ++index) {
    const std::string word = "wrng" + std::string(index + 1, 'x');
    checker.dictionary.misspell(word, {"wrong"});
    text += word + " ";
  }
  EXPECT_EQ(checker.check(text).issues.size(), SpellingRule::kMostLookupsPerCheck);
  EXPECT_EQ(checker.check(text).issues.size(), kWords);
  EXPECT_EQ(checker.check(text).issues.size(), kWords);
  EXPECT_EQ(checker.dictionary.suggestionQueries(), static_cast<int>(kWords));
}

TEST(GrammarCheckerTest, ReportsTheFirstHundredIssues) {
  FakeDictionaryChecker checker;
  // 150 different words with doubled spaces between them.
  std::string text;
  for (int index = 0; index < 150; ++index)
    text += std::string{'q', char('a' + index / 26), char('a' + index % 26)} + "  ";
  const auto checked = checker.check(text);
  EXPECT_EQ(checked.issues.size(), GrammarChecker::kMostIssues);
  EXPECT_EQ(checked.issues.front().start, 3);
  EXPECT_EQ(checked.issues.back().start, 3 + 5 * static_cast<int>(GrammarChecker::kMostIssues - 1));
}

TEST(GrammarCheckerTest, ChecksALongTextUpToTheLimit) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("tset", {"test"});
  const std::string_view filler[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon "};
  std::string text = "tset ";
  for (std::size_t index = 0; text.size() < GrammarChecker::kLongestCheckedText; ++index) text += filler[index % 5];
  text += "tset word";
  const auto checked = checker.check(text);
  ASSERT_EQ(checked.issues.size(), 1U);
  EXPECT_EQ(checked.issues[0].start, 0);
  // Its original must be told from the unchecked "tset" at the end.
  EXPECT_EQ(fixesOf(checked.errors), (std::vector<Fix>{{"tset alpha", "test alpha"}}));
}

TEST(GrammarCheckerTest, KeepsOnlyFixesThatOccurInIllFormedText) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("tset", {"test"});
  const std::string text = "A tset \xFF here.";
  const auto errors = checker.check(text).errors;
  EXPECT_EQ(fixesOf(errors), (std::vector<Fix>{{"tset", "test"}}));
}

TEST(GrammarCheckerTest, GivesEveryErrorANewUuid) {
  FakeDictionaryChecker checker;
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  const auto first = checker.check("One  two, i think.").errors;
  const auto second = checker.check("One  two, i think.").errors;
  ASSERT_EQ(first.size(), 2U);
  ASSERT_EQ(second.size(), 2U);
  EXPECT_TRUE(std::regex_match(first[0].id, uuid)) << first[0].id;
  EXPECT_NE(first[0].id, first[1].id);
  EXPECT_NE(first[0].id, second[0].id);
}

TEST(GrammarCheckerTest, AnswersTheSameFromSeveralThreadsAtOnce) {
  FakeDictionaryChecker checker;
  for (const char* word : {"tset", "recieve", "teh", "wrod"}) checker.dictionary.misspell(word, {"test", "receive"});
  const std::string text = "i saw a apple. teh  tset , recieve the the wrod.";
  const auto expected = fixesOf(checker.check(text).errors);
  ASSERT_EQ(expected.size(), 9U);
  std::vector<std::vector<std::vector<Fix>>> seen(4);
  {
    std::vector<std::jthread> threads;
    for (auto& results : seen) {
      threads.emplace_back([&checker, &text, &results] {
        for (int round = 0; round < 25; ++round) results.push_back(fixesOf(checker.check(text).errors));
      });
    }
  }
  for (const auto& results : seen) {
    ASSERT_EQ(results.size(), 25U);
    for (const auto& fixes : results) EXPECT_EQ(fixes, expected);
  }
}

TEST(HarperBridgeTest, AnswersBothFormsThroughItsCheckerAndNothingWithout) {
  FakeDictionaryChecker checker;
  checker.dictionary.misspell("tset", {"test"});
  auto shared = std::make_shared<GrammarChecker>(checker.dictionary, checker.store);
  HarperBridge bridge(shared);
  EXPECT_EQ(fixesOf(bridge.checkAsGrammarErrors("A tset.")), (std::vector<Fix>{{"tset", "test"}}));
  EXPECT_EQ(bridge.check("A tset.").size(), 1U);
  // One error for one fix in two places; the issues and the writing tab's pairs keep both places.
  EXPECT_EQ(fixesOf(bridge.checkAsGrammarErrors("A tset, a tset.")), (std::vector<Fix>{{"tset", "test"}}));
  EXPECT_EQ(bridge.checkBoth("A tset, a tset.").errors.size(), 2U);
  EXPECT_EQ(bridge.addToDictionary("tset"), succeeded());
  EXPECT_TRUE(bridge.checkAsGrammarErrors("A tset.").empty());

  HarperBridge unloaded;
  EXPECT_TRUE(unloaded.checkAsGrammarErrors("i saw a apple.").empty());
  EXPECT_TRUE(unloaded.check("i saw a apple.").empty());
  EXPECT_TRUE(unloaded.addToDictionary("word").failed());
}

}  // namespace
}  // namespace quillet::dictate
