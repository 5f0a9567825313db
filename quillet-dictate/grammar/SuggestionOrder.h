#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillet::dictate {

// Puts a dictionary's suggestions for a misspelt word in the order a typist most likely meant them. The
// dictionary ranks by its own measures and often puts a rare word first ("stet" for "tset"); typing slips are
// mostly two neighbouring letters swapped or a space left out, and rarely a wrong first letter. So, keeping
// the dictionary's order within each group:
//   1. splits into two words go last, unless the first is a short function word ("alot" → "a lot");
//   2. for a word in lower case, suggestions that keep it in lower case go first;
//   3. suggestions that swap two neighbouring letters ("teh" → "the") or split off a function word go first;
//   4. suggestions that keep the first letter go first ("tset" → "test" before "stet").
class SuggestionOrder {
 public:
  [[nodiscard]] static std::vector<std::string> ranked(std::string_view word, std::vector<std::string> suggestions);

  // Whether `suggestion` is a word that a slip of the fingers could have turned into `word`: at most two
  // letters apart (left out, added, replaced or swapped with a neighbour), with the first letter kept or
  // swapped with the second.
  [[nodiscard]] static bool isTypingSlip(std::string_view word, std::string_view suggestion);
};

}  // namespace quillet::dictate
