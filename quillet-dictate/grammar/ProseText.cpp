#include "quillet-dictate/grammar/ProseText.h"

#include <algorithm>
#include <limits>
#include <span>

#include "common/text/UnicodeText.h"

namespace quillet::dictate {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Marks that may open a word in prose, close it, or join two words without a space.
constexpr std::string_view kOpening[] = {"\"", "'", "(", "“", "‘", "«", "¿", "¡", "–", "—"};
constexpr std::string_view kClosing[] = {"\"", "'", ")", "”", "’", "»", ".", ",",
                                         ";",  ":", "!", "?", "…", "-", "–", "—"};
constexpr std::string_view kJoining[] = {"-", "‐", "–", "—", "'", "’"};
// Marks that may touch a word standing on its own.
constexpr std::string_view kQuoting[] = {"\"", "'", "(", ")", "“", "”", "‘", "’", "«", "»"};
constexpr std::string_view kSentenceMarks[] = {".", ",", ";", ":", "!", "?", "…"};
// Characters that make a run of symbols code ("=", "->", "&&", "{") rather than punctuation ("—", "...").
constexpr std::string_view kCodeCharacters = "_/\\@=<>{}[]#$%^&*|~`+";
// Characters that make a word code: dotted names, e-mail addresses, snake_case, "std::move".
constexpr std::string_view kCodeInWord = "._@:";

// Operators and brackets that prose uses only around a word ("(see", "it).") and programs inside a run.
constexpr std::string_view kProgramCharacters = "=(){}[]<>|&;";
constexpr std::string_view kProseBefore = "(['\"";
constexpr std::string_view kProseAfter = ")]'\".,;:!?";

// Words after which a full stop does not end the sentence (compared in lower case).
constexpr std::string_view kAbbreviations[] = {
    "mr",     "mrs", "ms",  "dr",  "prof", "sr",   "jr",  "st",  "vs",   "etc",  "cf",   "al",
    "approx", "fig", "no",  "nos", "vol",  "pp",   "inc", "ltd", "co",   "corp", "dept", "est",
    "jan",    "feb", "mar", "apr", "jun",  "jul",  "aug", "sep", "sept", "oct",  "nov",  "dec",
    "ca",     "ave", "gen", "gov", "sgt",  "capt", "lt",  "col", "rev",  "hon",  "min"};

bool isOneOf(std::string_view piece, std::span<const std::string_view> marks) {
  return std::find(marks.begin(), marks.end(), piece) != marks.end();
}

bool containsAnyOf(std::string_view piece, std::string_view characters) {
  return piece.find_first_of(characters) != std::string_view::npos;
}

}  // namespace

ProseText::ProseText(std::string_view text) : text_(text) {
  const std::vector<text::WordPiece> pieces = text::wordPieces(text);
  tokens_.reserve(pieces.size());
  for (const auto& piece : pieces) tokens_.push_back(ProseToken{.piece = piece});

  bool lineStart = true;
  std::size_t runStart = kNone;
  const auto endRun = [&](std::size_t last) {
    const bool hadWords =
        std::any_of(tokens_.begin() + std::ptrdiff_t(runStart), tokens_.begin() + std::ptrdiff_t(last) + 1,
                    [](const ProseToken& token) { return token.isWordOrNumber(); });
    readRun(runStart, last, lineStart);
    if (hadWords) lineStart = false;
    runStart = kNone;
  };
  for (std::size_t index = 0; index < tokens_.size(); ++index) {
    if (tokens_[index].isSpace()) {
      if (runStart != kNone) endRun(index - 1);
      if (tokens_[index].piece.hasLineBreak) lineStart = true;
    } else if (runStart == kNone) {
      runStart = index;
    }
  }
  if (runStart != kNone) endRun(tokens_.size() - 1);
  markProgramLines();
}

void ProseText::markProgramLines() {
  std::size_t lineStart = 0;
  bool lineHasProgram = false;
  for (std::size_t index = 0; index <= tokens_.size(); ++index) {
    const bool lineEnds = index == tokens_.size() || tokens_[index].piece.hasLineBreak;
    if (!lineEnds) {
      lineHasProgram = lineHasProgram || tokens_[index].inProgram;
      continue;
    }
    for (std::size_t member = lineStart; member < index; ++member) tokens_[member].onProgramLine = lineHasProgram;
    lineStart = index + 1;
    lineHasProgram = false;
  }
}

bool ProseText::readsAsProgram(std::size_t first, std::size_t last) const {
  std::string_view run = text_.substr(tokens_[first].piece.begin, tokens_[last].piece.end - tokens_[first].piece.begin);
  // URLs and e-mail addresses hold "=", "&" or brackets without being programs.
  if (run.find("://") != std::string_view::npos || run.find('@') != std::string_view::npos) return false;
  while (!run.empty() && std::string_view(kProseBefore).find(run.front()) != std::string_view::npos)
    run.remove_prefix(1);
  while (!run.empty() && std::string_view(kProseAfter).find(run.back()) != std::string_view::npos) run.remove_suffix(1);
  return containsAnyOf(run, kProgramCharacters);
}

void ProseText::readRun(std::size_t first, std::size_t last, bool startsLine) {
  std::size_t firstCore = kNone;
  std::size_t lastCore = kNone;
  for (std::size_t index = first; index <= last; ++index) {
    if (!tokens_[index].isWordOrNumber()) continue;
    if (firstCore == kNone) firstCore = index;
    lastCore = index;
  }
  const auto markCode = [&] {
    const bool program = readsAsProgram(first, last);
    for (std::size_t index = first; index <= last; ++index) {
      tokens_[index].inCode = true;
      tokens_[index].inProgram = program;
    }
  };
  if (firstCore == kNone) {
    for (std::size_t index = first; index <= last; ++index) {
      if (containsAnyOf(textOf(index), kCodeCharacters)) {
        markCode();
        break;
      }
    }
    return;
  }

  bool code = false;
  for (std::size_t index = first; index < firstCore; ++index) code = code || !isOneOf(textOf(index), kOpening);
  for (std::size_t index = lastCore + 1; index <= last; ++index) code = code || !isOneOf(textOf(index), kClosing);
  for (std::size_t index = firstCore; index <= lastCore; ++index) {
    const ProseToken& token = tokens_[index];
    if (token.isWord()) {
      code = code || token.piece.hasDigit || token.piece.lowerBeforeUpper || containsAnyOf(textOf(index), kCodeInWord);
    } else if (!token.isWordOrNumber()) {
      code = code || !isOneOf(textOf(index), kJoining);
    }
  }
  if (code) markCode();
  tokens_[firstCore].startsLine = startsLine;

  if (expectingSentence_) {
    hasOpenSentence_ = !code && tokens_[firstCore].isWord();
    if (hasOpenSentence_) {
      tokens_[firstCore].startsSentence = true;
      openSentence_ = firstCore;
    }
    expectingSentence_ = false;
  }
  if (!code && closesSentence(firstCore, lastCore, last, startsLine)) {
    if (hasOpenSentence_) tokens_[openSentence_].startsClosedSentence = true;
    hasOpenSentence_ = false;
    expectingSentence_ = true;
  }
}

bool ProseText::isProseWord(std::size_t index) const {
  return index < tokens_.size() && tokens_[index].isWord() && !tokens_[index].inCode;
}

bool ProseText::isSpaceWithinLine(std::size_t index) const {
  return index < tokens_.size() && tokens_[index].isSpace() && !tokens_[index].piece.hasLineBreak;
}

bool ProseText::standsAlone(std::size_t index) const {
  const bool openBefore = index == 0 || tokens_[index - 1].isSpace() || isOneOf(textOf(index - 1), kQuoting);
  const bool openAfter = index + 1 >= tokens_.size() || tokens_[index + 1].isSpace() ||
                         isOneOf(textOf(index + 1), kQuoting) || isOneOf(textOf(index + 1), kSentenceMarks);
  return openBefore && openAfter;
}

std::optional<std::size_t> ProseText::nextWordInLine(std::size_t index) const {
  if (!isSpaceWithinLine(index + 1) || index + 2 >= tokens_.size() || !tokens_[index + 2].isWord()) return std::nullopt;
  return index + 2;
}

bool ProseText::closesSentence(std::size_t firstCore, std::size_t lastCore, std::size_t last, bool startsLine) const {
  bool exclaims = false;
  bool fullStop = false;
  for (std::size_t index = lastCore + 1; index <= last; ++index) {
    const std::string_view mark = textOf(index);
    if (mark == "!" || mark == "?") exclaims = true;
    if (mark != ".") continue;
    // "..." is a pause, not an end.
    const bool ellipsis =
        (index > lastCore + 1 && textOf(index - 1) == ".") || (index < last && textOf(index + 1) == ".");
    fullStop = fullStop || !ellipsis;
  }
  if (exclaims) return true;
  if (!fullStop) return false;
  const ProseToken& lastWord = tokens_[lastCore];
  if (!lastWord.isWord()) {
    // "1." at the start of a line numbers a list.
    return !(startsLine && firstCore == lastCore);
  }
  // An initial ("J. Smith") or an abbreviation ("Dr. Lee", "etc.") leaves the sentence open.
  const std::string word = text::lowercased(textOf(lastCore));
  return text::characterCount(word) > 1 && !isOneOf(word, kAbbreviations);
}

}  // namespace quillet::dictate
