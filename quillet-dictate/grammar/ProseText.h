#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "common/text/WordBreaks.h"

namespace quillet::dictate {

// One word, number, run of white space or punctuation mark of a text, with what the rules need to know
// about where it stands.
struct ProseToken {
  text::WordPiece piece;
  // Part of a run without spaces that is no prose: a URL, an e-mail address, a path, an identifier
  // (camelCase, snake_case, letters mixed with digits), a dotted name ("example.com", "e.g.") or symbols.
  bool inCode = false;
  // Part of a run that reads as program code: an operator or the brackets of a call ("x = 1", "range(3)").
  bool inProgram = false;
  // On a line that holds program code: "for i in range(3):" is no prose even where its words look like it.
  bool onProgramLine = false;
  // A word that is the first of the text or follows a sentence's closing ".", "!" or "?".
  bool startsSentence = false;
  // ... and whose sentence closes with one of them too, so that it is a whole sentence and not a title,
  // a search or a line still being typed.
  bool startsClosedSentence = false;
  // The first word or number of its line.
  bool startsLine = false;

  [[nodiscard]] bool isWord() const { return piece.kind == text::WordPiece::Kind::word; }
  [[nodiscard]] bool isWordOrNumber() const { return isWord() || piece.kind == text::WordPiece::Kind::number; }
  [[nodiscard]] bool isSpace() const { return piece.kind == text::WordPiece::Kind::whiteSpace; }
};

// A text cut into tokens and read as prose: which runs are code, where sentences and lines begin.
class ProseText {
 public:
  explicit ProseText(std::string_view text);

  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] const std::vector<ProseToken>& tokens() const { return tokens_; }
  [[nodiscard]] std::string_view textOf(const ProseToken& token) const {
    return text_.substr(token.piece.begin, token.piece.size());
  }
  [[nodiscard]] std::string_view textOf(std::size_t index) const { return textOf(tokens_[index]); }

  // A word of prose (not code) at `index`.
  [[nodiscard]] bool isProseWord(std::size_t index) const;
  // White space within a line at `index`.
  [[nodiscard]] bool isSpaceWithinLine(std::size_t index) const;
  // The word at `index` is not glued to another by a hyphen, an apostrophe or a symbol: only white space,
  // quotes, brackets or closing punctuation touch it.
  [[nodiscard]] bool standsAlone(std::size_t index) const;
  // The word after the one at `index`, separated from it by white space within the line.
  [[nodiscard]] std::optional<std::size_t> nextWordInLine(std::size_t index) const;

 private:
  // Marks every token of each line that holds program code.
  void markProgramLines();
  // Marks the tokens [first, last] that lie between two runs of white space.
  void readRun(std::size_t first, std::size_t last, bool startsLine);
  // Whether the run [first, last] holds an operator or a bracket inside it, which prose puts only around words.
  [[nodiscard]] bool readsAsProgram(std::size_t first, std::size_t last) const;
  // Whether the run [first, last], whose words and numbers span [firstCore, lastCore], closes a sentence.
  [[nodiscard]] bool closesSentence(std::size_t firstCore, std::size_t lastCore, std::size_t last,
                                    bool startsLine) const;

  std::string_view text_;
  std::vector<ProseToken> tokens_;
  bool expectingSentence_ = true;
  std::size_t openSentence_ = 0;
  bool hasOpenSentence_ = false;
};

}  // namespace quillet::dictate
