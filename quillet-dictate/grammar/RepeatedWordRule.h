#pragma once

#include <vector>

#include "quillet-dictate/grammar/GrammarFinding.h"
#include "quillet-dictate/grammar/ProseText.h"

namespace quillet::dictate {

// A word written twice in a row ("the the", "a a"): the finding spans both words and keeps the first.
// Doubles that English uses on purpose ("had had", "that that", "bye bye") and repeated names ("Bora Bora")
// are left alone, as are words on either side of a line break.
class RepeatedWordRule {
 public:
  static void find(const ProseText& prose, std::vector<GrammarFinding>& findings);
};

}  // namespace quillet::dictate
