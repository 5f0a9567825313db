#include "quillet-dictate/grammar/UnambiguousOriginal.h"

namespace quillet::dictate {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }
bool isWhiteSpace(char c) { return isBlank(c) || isLineBreak(c); }

}  // namespace

UnambiguousOriginal::UnambiguousOriginal(std::string_view text, const std::vector<GrammarFinding>& findings)
    : text_(text) {
  for (const GrammarFinding& finding : findings) findingAt_.emplace(finding.begin, &finding);
}

std::optional<UnambiguousOriginal::Fix> UnambiguousOriginal::of(const GrammarFinding& finding) const {
  std::size_t begin = finding.begin;
  std::size_t end = finding.end;
  int sideWidenings = 0;
  for (int widening = 0; !isUnambiguous(begin, end, finding); ++widening) {
    if (widening == kMostWidenings) return std::nullopt;
    // A finding inside a word ("tset" of "tset.") first takes in the rest of that word.
    const bool startsInsideWord = begin > 0 && !isWhiteSpace(text_[begin - 1]) && !isWhiteSpace(text_[begin]);
    const bool endsInsideWord = end < text_.size() && !isWhiteSpace(text_[end]) && !isWhiteSpace(text_[end - 1]);
    if (startsInsideWord || endsInsideWord) {
      if (startsInsideWord) begin = widenedLeft(begin);
      if (endsInsideWord) end = widenedRight(end);
      continue;
    }
    const std::size_t left = widenedLeft(begin);
    const std::size_t right = widenedRight(end);
    if (left == begin && right == end) return std::nullopt;
    if ((sideWidenings++ % 2 == 0 && left != begin) || right == end) {
      begin = left;
    } else {
      end = right;
    }
  }
  return Fix{.original = std::string(text_.substr(begin, end - begin)),
             .corrected = std::string(text_.substr(begin, finding.begin - begin)) + finding.replacement +
                          std::string(text_.substr(finding.end, end - finding.end))};
}

bool UnambiguousOriginal::isUnambiguous(std::size_t begin, std::size_t end, const GrammarFinding& finding) const {
  const std::string_view original = text_.substr(begin, end - begin);
  const std::size_t offset = finding.begin - begin;
  const std::size_t length = finding.end - finding.begin;
  bool ownFound = false;
  // Searched as the overlay and the fix search: left to right, each search going on after the last match.
  for (std::size_t at = text_.find(original); at != std::string_view::npos;
       at = text_.find(original, at + original.size())) {
    if (at == begin) {
      ownFound = true;
      continue;
    }
    const auto other = findingAt_.find(at + offset);
    if (other == findingAt_.end() || other->second->end != at + offset + length ||
        other->second->replacement != finding.replacement) {
      return false;
    }
  }
  return ownFound;
}

std::size_t UnambiguousOriginal::widenedLeft(std::size_t begin) const {
  std::size_t at = begin;
  // Finish the word the original begins inside, or take in the blanks and the word before them.
  if (at > 0 && !isWhiteSpace(text_[at - 1])) {
    while (at > 0 && !isWhiteSpace(text_[at - 1])) --at;
    return at;
  }
  while (at > 0 && isBlank(text_[at - 1])) --at;
  if (at == 0 || isLineBreak(text_[at - 1])) return begin;
  while (at > 0 && !isWhiteSpace(text_[at - 1])) --at;
  return at;
}

std::size_t UnambiguousOriginal::widenedRight(std::size_t end) const {
  std::size_t at = end;
  if (at < text_.size() && !isWhiteSpace(text_[at])) {
    while (at < text_.size() && !isWhiteSpace(text_[at])) ++at;
    return at;
  }
  while (at < text_.size() && isBlank(text_[at])) ++at;
  if (at == text_.size() || isLineBreak(text_[at])) return end;
  while (at < text_.size() && !isWhiteSpace(text_[at])) ++at;
  return at;
}

}  // namespace quillet::dictate
