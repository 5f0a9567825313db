#pragma once

#include <vector>

#include "quillet-dictate/grammar/GrammarFinding.h"
#include "quillet-dictate/grammar/ProseText.h"

namespace quillet::dictate {

// Spaces that prose does not have: two or more between words ("one  two" → "one two"), and any before a
// closing mark ("word ," → "word,"). Indentation, spaces at the end of a line, spaces on a line with program code
// (where they may align columns) and a mark that does not end its word (" :)", " .NET", " ...") are left alone.
class SpacingRule {
 public:
  static void find(const ProseText& prose, std::vector<GrammarFinding>& findings);
};

}  // namespace quillet::dictate
