#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text/UnicodeText.h"
#include "platform/fake/FakeSpellChecker.h"
#include "platform/fake/MemoryDefaultsStore.h"
#include "quillet-dictate/grammar/GrammarChecker.h"

namespace quillet::dictate::test {

// An original and its correction, as a test expects them.
using Fix = std::pair<std::string, std::string>;

inline std::vector<Fix> fixesOf(const std::vector<GrammarError>& errors) {
  std::vector<Fix> fixes;
  for (const auto& error : errors) fixes.emplace_back(error.original, error.corrected);
  return fixes;
}

// `text` with every occurrence of `original` replaced, left to right, as the capsule's fix replaces them.
inline std::string replacedEverywhere(std::string_view text, std::string_view original, std::string_view corrected) {
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(original); at != std::string_view::npos; at = text.find(original, from)) {
    result.append(text.substr(from, at - from)).append(corrected);
    from = at + original.size();
  }
  return result.append(text.substr(from));
}

// `text` with the range [start, end) in UTF-16 units replaced by `replacement`.
inline std::string replacedRange(std::string_view text, int start, int end, std::string_view replacement) {
  const std::size_t begin = text::leadingWithinUtf16Units(text, static_cast<std::size_t>(start)).size();
  const std::size_t finish = text::leadingWithinUtf16Units(text, static_cast<std::size_t>(end)).size();
  return std::string(text.substr(0, begin)) + std::string(replacement) + std::string(text.substr(finish));
}

// What a check must always hold: both forms list the same issues in order, every original occurs in the
// text, and fixing an error as the capsule does (every occurrence of its original) changes exactly what the
// issues with that same fix name, and nothing else.
inline void expectFixesTouchOnlyTheirIssues(std::string_view text, const HarperBridge::Checked& checked) {
  ASSERT_EQ(checked.errors.size(), checked.issues.size()) << text;
  for (const GrammarError& error : checked.errors) {
    EXPECT_NE(text.find(error.original), std::string_view::npos) << error.original;
    // The issues this fix resolves, replaced from the last so that the earlier offsets still hold.
    std::string expected(text);
    for (std::size_t index = checked.errors.size(); index-- > 0;) {
      const GrammarError& same = checked.errors[index];
      if (same.original != error.original || same.corrected != error.corrected) continue;
      const HarperBridge::Issue& issue = checked.issues[index];
      EXPECT_EQ(same.type, issue.kind);
      EXPECT_EQ(same.explanation, issue.message);
      ASSERT_TRUE(issue.replacement.has_value());
      expected = replacedRange(expected, issue.start, issue.end, *issue.replacement);
    }
    EXPECT_EQ(replacedEverywhere(text, error.original, error.corrected), expected)
        << "fixing \"" << error.original << "\" in: " << text;
  }
}

// A checker over a dictionary that knows every word but those a test marks misspelt, and a store in memory.
struct FakeDictionaryChecker {
  [[nodiscard]] HarperBridge::Checked check(std::string_view text) const { return checker->check(text); }

  platform::fake::FakeSpellChecker dictionary;
  platform::fake::MemoryDefaultsStore store;
  std::unique_ptr<GrammarChecker> checker = std::make_unique<GrammarChecker>(dictionary, store);
};

}  // namespace quillet::dictate::test
