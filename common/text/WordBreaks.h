#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A text cut at the word boundaries of Unicode's default rules (UAX #29) on ICU, so that code outside this
// folder can tell words, numbers, white space and punctuation apart without seeing ICU.
namespace quillet::text {

// One piece between two neighbouring word boundaries, with what it is made of.
struct WordPiece {
  enum class Kind {
    word,        // holds a letter: "don't", "Café", "snake_case", "abc123", "e.g"
    number,      // digits without letters: "42", "3.14", "1,000"
    whiteSpace,  // white space only; runs of spaces stay one piece
    other,       // punctuation, symbols, emoji: each usually a piece of its own
  };

  std::size_t begin = 0;  // byte offsets into the text
  std::size_t end = 0;
  Kind kind = Kind::other;

  bool hasLineBreak = false;      // a line break among white space
  bool hasDigit = false;          // a decimal digit anywhere
  bool hasUppercase = false;      // an upper-case or title-case letter anywhere
  bool hasLowercase = false;      // a lower-case letter anywhere
  bool startsUppercase = false;   // the first code point is an upper-case or title-case letter
  bool lowerBeforeUpper = false;  // a lower-case letter directly followed by an upper-case one ("camelCase")

  [[nodiscard]] std::size_t size() const { return end - begin; }
};

// The pieces of `utf8` in order; together they cover it. Ill-formed bytes read as U+FFFD and belong to the
// piece they fall in. Nothing here throws; should ICU have no word rules, every code point is a piece.
std::vector<WordPiece> wordPieces(std::string_view utf8);

}  // namespace quillet::text
