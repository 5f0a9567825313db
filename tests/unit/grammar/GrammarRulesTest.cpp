// The rules that need no dictionary, checked through the whole checker over a dictionary that knows every word.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/unit/grammar/GrammarTestSupport.h"

namespace quillet::dictate {
namespace {

using test::FakeDictionaryChecker;
using test::Fix;
using test::fixesOf;

struct FoundCase {
  std::string_view name;
  std::string_view text;
  std::vector<Fix> fixes;
  std::vector<std::string> kinds;
};

TEST(GrammarRulesTest, FindsEachRuleWithAnOriginalOnlyItsFixBelongsTo) {
  const FoundCase cases[] = {
      // A word written twice: both words are the original, the first one stays.
      {"repeated word", "I saw the the cat.", {{"the the", "the"}}, {"grammar"}},
      {"repeated article", "It is a a test.", {{"a a", "a"}}, {"grammar"}},
      {"repeated at a sentence start", "The the cat sat.", {{"The the", "The"}}, {"grammar"}},
      // "breathe the" holds "the the" too, so the neighbouring word is taken in.
      {"repeated inside a longer match",
       "We breathe the air and the the dog.",
       {{"and the the", "and the"}},
       {"grammar"}},
      // "a" or "an": the article and the next word.
      {"a before a vowel", "She ate a apple.", {{"a apple", "an apple"}}, {"grammar"}},
      {"an before a consonant", "He is an user.", {{"an user", "a user"}}, {"grammar"}},
      {"silent h", "It took a hour.", {{"a hour", "an hour"}}, {"grammar"}},
      {"honest", "She is a honest person.", {{"a honest", "an honest"}}, {"grammar"}},
      {"eu sounds like you", "He met an European.", {{"an European", "a European"}}, {"grammar"}},
      {"one sounds like won", "It was an one-off.", {{"an one", "a one"}}, {"grammar"}},
      {"capital article at a sentence start", "A apple a day.", {{"A apple", "An apple"}}, {"grammar"}},
      {"letter name", "We need a x-ray.", {{"a x", "an x"}}, {"grammar"}},
      {"capitals read either way agree", "Call a API.", {{"a API", "an API"}}, {"grammar"}},
      {"capitals spoken you", "Open an URL.", {{"an URL", "a URL"}}, {"grammar"}},
      // A whole sentence begins with a capital; the pronoun I is one.
      {"sentence start", "the cat sat.", {{"the", "The"}}, {"capitalization"}},
      {"second sentence", "It rained. we stayed in.", {{"we", "We"}}, {"capitalization"}},
      {"after a question", "Why? because.", {{"because", "Because"}}, {"capitalization"}},
      // "i" alone would change the i of "think".
      {"lone i", "Yes, i think so.", {{"Yes, i", "Yes, I"}}, {"capitalization"}},
      {"contraction of i", "Yes, i'm sure.", {{"i'm", "I'm"}}, {"capitalization"}},
      {"curly contraction of i", "Well, i’ll go.", {{"i’ll", "I’ll"}}, {"capitalization"}},
      // Spacing.
      {"doubled space", "one  two", {{"  ", " "}}, {"spacing"}},
      {"doubled spaces with the same fix", "one  two  three", {{"  ", " "}, {"  ", " "}}, {"spacing", "spacing"}},
      // The indentation holds "  " too, so the word before is taken in.
      {"doubled space beside indentation", "    keep\nthe  cat", {{"the  ", "the "}}, {"spacing"}},
      {"space before a comma", "Hello , world.", {{" ,", ","}}, {"punctuation"}},
      {"space before a question mark", "Really ?", {{" ?", "?"}}, {"punctuation"}},
      {"space before a mark inside quotes", "He asked \"why ?\" twice.", {{" ?", "?"}}, {"punctuation"}},
      {"spaces before a full stop", "The end  .", {{"  .", "."}}, {"punctuation"}},
      {"space before a colon", "Note : this.", {{" :", ":"}}, {"punctuation"}},
      {"several rules",
       "i saw a apple , then  left.",
       {{"i", "I"}, {"a apple", "an apple"}, {" ,", ","}, {"  ", " "}},
       {"capitalization", "grammar", "punctuation", "spacing"}},
  };
  for (const auto& [name, text, fixes, kinds] : cases) {
    const FakeDictionaryChecker checker;
    const auto checked = checker.check(text);
    EXPECT_EQ(fixesOf(checked.errors), fixes) << name;
    std::vector<std::string> foundKinds;
    for (const auto& issue : checked.issues) foundKinds.push_back(issue.kind);
    EXPECT_EQ(foundKinds, kinds) << name;
    test::expectFixesTouchOnlyTheirIssues(text, checked);
  }
}

struct CleanCase {
  std::string_view name;
  std::string_view text;
};

TEST(GrammarRulesTest, LeavesProseAloneWhereTheRulesWouldMisfire) {
  const CleanCase cases[] = {
      {"an hour", "We waited an hour."},
      {"an honest", "She gave an honest answer."},
      {"a user", "Ask a user."},
      {"a university", "He joined a university."},
      {"a one-off", "It was a one-off."},
      {"a unit", "Take a unit."},
      {"an uninvited", "It was an uninvited guest."},
      {"an MBA", "She has an MBA."},
      {"a MBA read as a word", "She has a MBA."},
      {"an FAQ", "Read an FAQ."},
      {"a URL", "Open a URL."},
      {"either way for herbs", "Add a herb or an herb."},
      {"a plan named A", "Plan A is fine."},
      {"a name spoken with a vowel", "He drives an Uber."},
      {"deliberate doubles", "What he had had was that that was fine."},
      {"repeated names", "We flew to Bora Bora."},
      {"repeat across lines", "the end of the\nthe next line"},
      {"a title", "the quick guide"},
      {"a search", "how to cook rice"},
      {"a sentence still being typed", "It rained. then we"},
      {"abbreviations", "We met Dr. Lee and Mr. Smith, e.g. at noon."},
      {"an initial", "Ask J. smith."},
      {"a numbered list", "1. one\n2. two"},
      {"an ellipsis", "I was... thinking."},
      {"list numbering with i", "(i) First.\ni. Second.\nii) Third."},
      {"the letter i in code", "for i in range(3): pass"},
      {"faces", "Nice :) see you :'( bye :-]"},
      {"a decimal", "It costs .5 now"},
      {"an ellipsis after a space", "Wait ... what"},
      {"aligned code", "x = 1;  y = 22;"},
      {"indentation and trailing space", "    Indented line.  \nNext line."},
      {"two spaces before a line break", "Line one.  \nLine two."},
      {"urls", "See https://example.com/a?b=c and www.example.org now."},
      {"e-mail", "Write to jane.doe@example.com today."},
      {"paths", "Open /usr/share/hunspell or C:\\Users\\me please."},
      {"identifiers", "Call snake_case and camelCase and abc123 now."},
      {"dotted names", "Use example.com or file.txt daily."},
      {"a lowercase sentence start that is code", "Use it. iPhone sales rose."},
      {"a mention", "Thanks @jane for it."},
  };
  for (const auto& [name, text] : cases) {
    const FakeDictionaryChecker checker;
    const auto checked = checker.check(text);
    EXPECT_EQ(fixesOf(checked.errors), std::vector<Fix>{}) << name << ": " << text;
    EXPECT_TRUE(checked.issues.empty()) << name;
  }
}

TEST(GrammarRulesTest, KeepsTheFirstOfOverlappingFindingsSoNoFixUndoesAnother) {
  // "a a" is a repeated word and also "a" before a vowel; "the  the" a repeat and a doubled space.
  const FakeDictionaryChecker checker;
  EXPECT_EQ(fixesOf(checker.check("It is a a test.").errors), (std::vector<Fix>{{"a a", "a"}}));
  EXPECT_EQ(fixesOf(checker.check("I saw the  the cat.").errors), (std::vector<Fix>{{"the  the", "the"}}));
  EXPECT_EQ(fixesOf(checker.check("I saw the the the cat.").errors), (std::vector<Fix>{{"the the", "the"}}));
}

}  // namespace
}  // namespace quillet::dictate
