#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillet-dictate/grammar/GrammarFinding.h"

namespace quillet::dictate {

// The `original` and `corrected` of a finding in the form the capsule uses them. The overlay underlines
// every place `original` occurs in the field and a fix replaces every occurrence, so an original must not
// occur anywhere the same fix does not belong: a bare "i", "the" or space would change every one in the
// field. The finding's own text is taken when it is unambiguous in that sense; otherwise it is widened to
// the whole word it lies in, then by whole neighbouring words, alternately on the left and on the right and
// never across a line break ("i" → "and i" → "and i went"), until it is. A text repeated elsewhere with the very same
// finding (two "  " between words) is unambiguous: fixing every occurrence fixes them all.
class UnambiguousOriginal {
 public:
  static constexpr int kMostWidenings = 4;

  struct Fix {
    std::string original;
    std::string corrected;
  };

  // `findings` lie in `text` (byte offsets) and do not overlap.
  UnambiguousOriginal(std::string_view text, const std::vector<GrammarFinding>& findings);

  // Nothing when even the widest original allowed stays ambiguous.
  [[nodiscard]] std::optional<Fix> of(const GrammarFinding& finding) const;

 private:
  [[nodiscard]] bool isUnambiguous(std::size_t begin, std::size_t end, const GrammarFinding& finding) const;
  [[nodiscard]] std::size_t widenedLeft(std::size_t begin) const;
  [[nodiscard]] std::size_t widenedRight(std::size_t end) const;

  std::string_view text_;
  std::unordered_map<std::size_t, const GrammarFinding*> findingAt_;
};

}  // namespace quillet::dictate
