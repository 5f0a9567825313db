#pragma once

#include <cstddef>
#include <string>

namespace quillet::dictate {

// What one rule of the checker found: the bytes of the checked text it would replace, and with what.
struct GrammarFinding {
  // The rules' order of precedence where two findings overlap: the lower one is kept.
  enum class Rule { spelling, repeatedWord, article, capitalization, spacing };

  std::size_t begin = 0;  // byte offsets into the checked text
  std::size_t end = 0;
  std::string replacement;
  Rule rule = Rule::spelling;
  std::string kind;     // "spelling", "grammar", "capitalization", "spacing" or "punctuation"
  std::string message;  // a sentence for the user
};

}  // namespace quillet::dictate
