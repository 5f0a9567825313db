#include "common/text/WordBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "common/text/UnicodeText.h"

namespace quillet::text {
namespace {

// ICU measures text with int32_t; longer text goes to it in pieces cut where a code point begins.
constexpr std::size_t kLargestIcuPiece = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) / 2;

// Creating a word break iterator loads rule data, so each thread builds one once and clones it per call.
std::unique_ptr<icu::BreakIterator> wordBreaks() {
  thread_local const std::unique_ptr<icu::BreakIterator> prototype = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) created.reset();
    return created;
  }();
  if (!prototype) return nullptr;
  return std::unique_ptr<icu::BreakIterator>(prototype->clone());
}

bool isUpperOrTitle(UChar32 codePoint) { return u_isUUppercase(codePoint) != 0 || u_istitle(codePoint) != 0; }

// Reads the code points of `text[begin, end)` and fills in what the piece is made of.
WordPiece classified(std::string_view text, std::size_t begin, std::size_t end) {
  WordPiece piece{.begin = begin, .end = end};
  bool hasLetter = false;
  bool allWhiteSpace = true;
  bool previousLower = false;
  bool first = true;
  const auto limit = static_cast<std::int64_t>(end);
  for (std::int64_t next = static_cast<std::int64_t>(begin); next < limit;) {
    UChar32 codePoint = 0;
    U8_NEXT_OR_FFFD(text.data(), next, limit, codePoint);
    const bool upper = isUpperOrTitle(codePoint);
    const bool lower = u_isULowercase(codePoint) != 0;
    hasLetter = hasLetter || u_isalpha(codePoint) != 0;
    allWhiteSpace = allWhiteSpace && u_isUWhiteSpace(codePoint) != 0;
    piece.hasLineBreak = piece.hasLineBreak || codePoint == '\n' || codePoint == '\r' || codePoint == 0x2028 ||
                         codePoint == 0x2029 || codePoint == 0x85 || codePoint == 0x0B || codePoint == 0x0C;
    piece.hasDigit = piece.hasDigit || u_isdigit(codePoint) != 0;
    piece.hasUppercase = piece.hasUppercase || upper;
    piece.hasLowercase = piece.hasLowercase || lower;
    if (first) piece.startsUppercase = upper;
    piece.lowerBeforeUpper = piece.lowerBeforeUpper || (previousLower && upper);
    previousLower = lower;
    first = false;
  }
  if (allWhiteSpace) {
    piece.kind = WordPiece::Kind::whiteSpace;
  } else if (hasLetter) {
    piece.kind = WordPiece::Kind::word;
  } else if (piece.hasDigit) {
    piece.kind = WordPiece::Kind::number;
  }
  return piece;
}

// Calls `visit(begin, end)` with the byte range of every piece of `chunk`, which starts at `offset` in the text.
template <class Visit>
void forEachBoundaryPair(std::string_view chunk, std::size_t offset, Visit visit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> source(
      utext_openUTF8(nullptr, chunk.data(), static_cast<int64_t>(chunk.size()), &status), &utext_close);
  std::unique_ptr<icu::BreakIterator> breaks = U_SUCCESS(status) ? wordBreaks() : nullptr;
  if (breaks) breaks->setText(source.get(), status);
  if (!breaks || U_FAILURE(status)) {
    const auto length = static_cast<std::int64_t>(chunk.size());
    for (std::int64_t begin = 0; begin < length;) {
      std::int64_t next = begin;
      UChar32 ignored = 0;
      U8_NEXT(chunk.data(), next, length, ignored);
      visit(offset + static_cast<std::size_t>(begin), offset + static_cast<std::size_t>(next));
      begin = next;
    }
    return;
  }
  int32_t begin = breaks->first();
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; begin = end, end = breaks->next()) {
    visit(offset + static_cast<std::size_t>(begin), offset + static_cast<std::size_t>(end));
  }
}

}  // namespace

std::vector<WordPiece> wordPieces(std::string_view utf8) {
  std::vector<WordPiece> pieces;
  detail::forEachPiece(utf8, kLargestIcuPiece, [&](std::string_view chunk) {
    if (chunk.empty()) return;
    const auto offset = static_cast<std::size_t>(chunk.data() - utf8.data());
    forEachBoundaryPair(chunk, offset,
                        [&](std::size_t begin, std::size_t end) { pieces.push_back(classified(utf8, begin, end)); });
  });
  return pieces;
}

}  // namespace quillet::text
