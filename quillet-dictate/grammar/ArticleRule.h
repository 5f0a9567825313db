#pragma once

#include <vector>

#include "quillet-dictate/grammar/GrammarFinding.h"
#include "quillet-dictate/grammar/ProseText.h"

namespace quillet::dictate {

// "a" before a vowel sound or "an" before a consonant sound ("a apple", "an user"), judged by ArticleSound.
// The finding spans the article and the next word, so its fix reads as a phrase ("an apple"). A capital "A"
// counts as the article only where a sentence or line begins ("Plan A is" names a plan).
class ArticleRule {
 public:
  static void find(const ProseText& prose, std::vector<GrammarFinding>& findings);
};

}  // namespace quillet::dictate
