#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/result/Expected.h"
#include "platform/DefaultsStore.h"
#include "platform/SpellChecker.h"
#include "quillet-dictate/grammar/GrammarError.h"
#include "quillet-dictate/grammar/HarperBridge.h"
#include "quillet-dictate/grammar/SpellingRule.h"
#include "quillet-dictate/grammar/UserDictionary.h"

namespace quillet::dictate {

// The local checker behind HarperBridge: spelling through the dictionary port, and a few rules that rarely
// misfire (a word written twice, "a" or "an", a sentence's first capital and the pronoun "I", doubled spaces
// and a space before punctuation). Where two findings overlap the one that begins first is kept, and at the
// same place spelling comes first, so one fix never undoes another. `check` is safe from any thread and may
// run on several at once.
class GrammarChecker {
 public:
  // A longer text is checked up to the last white space within this many bytes, so that a huge document costs
  // a bounded time after each pause in typing.
  static constexpr std::size_t kLongestCheckedText = 200'000;
  // More issues than this are not reported at once; the first ones in the text are.
  static constexpr std::size_t kMostIssues = 100;

  // Reads the user's word list from `store`; both must outlive the checker.
  GrammarChecker(const platform::SpellChecker& dictionary, platform::DefaultsStore& store);

  // The issues of `text` in both forms, in text order. The issues' offsets are UTF-16 units of `text`, the
  // unit of every text range in the system. An issue becomes a GrammarError when its original can be made
  // unambiguous in the text (UnambiguousOriginal), with a new id each time.
  [[nodiscard]] HarperBridge::Checked check(std::string_view text) const;

  // Adds `word` to the user's list in the store; checks after it no longer flag the word. See UserDictionary.
  Status addToDictionary(std::string_view word);

 private:
  UserDictionary userWords_;
  SpellingRule spelling_;
};

}  // namespace quillet::dictate
