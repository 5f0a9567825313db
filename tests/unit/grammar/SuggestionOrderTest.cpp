#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quillet-dictate/grammar/SuggestionOrder.h"

namespace quillet::dictate {
namespace {

TEST(SuggestionOrderTest, PutsFirstWhatATypistMostLikelyMeant) {
  // The dictionary's own orders, as nuspell answers them with hunspell-en-us.
  const struct {
    std::string_view name;
    std::string_view word;
    std::vector<std::string> dictionaryOrder;
    std::vector<std::string> ranked;
  } cases[] = {
      {"the first letter is rarely wrong", "tset", {"stet", "test", "set", "t set"}, {"test", "stet", "set", "t set"}},
      {"a swap of neighbours before another edit", "hte", {"he", "ht", "the", "hate"}, {"the", "he", "ht", "hate"}},
      {"a split that is no function word goes last",
       "publically",
       {"public ally", "publicly", "Biblically"},
       {"publicly", "Biblically", "public ally"}},
      {"a function word run into the next",
       "alot",
       {"a lot", "alto", "lot", "allot"},
       {"a lot", "alto", "allot", "lot"}},
      {"the same word in capitals first", "paris", {"pairs", "Paris", "parish"}, {"Paris", "pairs", "parish"}},
      {"the same word in capitals before a swap", "ok", {"och", "OK", "k"}, {"OK", "och", "k"}},
      {"a lower-case word keeps lower case", "finaly", {"final", "Finlay", "finally"}, {"final", "finally", "Finlay"}},
      {"a capitalised word may take capitals", "Teh", {"Eh", "Te", "The", "Tech"}, {"The", "Te", "Tech", "Eh"}},
      {"an apostrophe left out", "dont", {"dot", "don", "don't", "dent"}, {"don't", "dot", "don", "dent"}},
      {"a contraction with 's", "thats", {"thatch", "hats", "that", "that's"}, {"that's", "thatch", "that", "hats"}},
      {"a plural is no possessive", "citys", {"city", "city's", "cites"}, {"city", "city's", "cites"}},
      {"otherwise the dictionary's order",
       "recieve",
       {"receive", "relieve", "reverie"},
       {"receive", "relieve", "reverie"}},
      {"nothing to order", "zzxq", {}, {}},
  };
  for (const auto& [name, word, dictionaryOrder, ranked] : cases) {
    EXPECT_EQ(SuggestionOrder::ranked(word, dictionaryOrder), ranked) << name;
  }
}

TEST(SuggestionOrderTest, TellsASlipOfTheFingersFromAnotherWord) {
  const struct {
    std::string_view word;
    std::string_view suggestion;
    bool slip;
  } cases[] = {
      {"Teh", "The", true},
      {"Hte", "The", true},
      {"Beleive", "Believe", true},
      {"Untill", "Until", true},
      {"Definately", "Definitely", true},
      {"Priya", "Oriya", false},
      {"Aoife", "Alewife", false},
      {"Okonkwo", "Wonk", false},
      {"Café", "Cafe", true},
  };
  for (const auto& [word, suggestion, slip] : cases) {
    EXPECT_EQ(SuggestionOrder::isTypingSlip(word, suggestion), slip) << word << " / " << suggestion;
  }
}

}  // namespace
}  // namespace quillet::dictate
