#pragma once

#include <vector>

#include "quillet-dictate/grammar/GrammarFinding.h"
#include "quillet-dictate/grammar/ProseText.h"

namespace quillet::dictate {

// Two capitals English always writes: the first letter of a whole sentence ("the end." → "The end."), and
// the pronoun "I" with its contractions ("i think", "i'm"). Only sentences that close with ".", "!" or "?"
// count, so a title, a search or a line still being typed is left alone; an "i" that numbers a list ("(i)",
// "i." at the start of a line) is no pronoun.
class CapitalizationRule {
 public:
  static void find(const ProseText& prose, std::vector<GrammarFinding>& findings);
};

}  // namespace quillet::dictate
