#pragma once

#include <string_view>

namespace quillet::dictate {

// How a word begins when spoken, which decides between "a" and "an": "an hour", "a user", "a one-off",
// "an MBA". Judged from its spelling with the common exceptions; where the spelling leaves it open (names,
// words from other languages, acronyms that some read as words and others letter by letter) it is `either`,
// so the article before it is never questioned.
class ArticleSound {
 public:
  enum class Sound { vowel, consonant, either };

  // `word` is one word without punctuation; `allCapitals` says it is written in capitals ("URL").
  [[nodiscard]] static Sound of(std::string_view word, bool allCapitals);
};

}  // namespace quillet::dictate
