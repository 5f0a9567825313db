#include "quillet-dictate/grammar/ArticleSound.h"

#include <algorithm>
#include <span>
#include <string>

#include "common/text/UnicodeText.h"

namespace quillet::dictate {
namespace {

using Sound = ArticleSound::Sound;

// Letters whose names begin with a vowel sound: "an F", "an MBA" read letter by letter.
constexpr std::string_view kVowelNamedLetters = "aefhilmnorsx";

// Beginnings of words that sound otherwise than they are spelt, in lower case.
constexpr std::string_view kSpokenAsYou[] = {"unanim", "use", "usa", "usu", "uta", "uti", "ute", "uto",
                                             "ura",    "uri", "uro", "uru", "ure", "url", "uku", "ubi",
                                             "ufo",    "ukr", "uga", "uvu", "eu",  "ewe"};
constexpr std::string_view kSpokenAsW[] = {"one", "ones", "once", "oneself", "onesie", "ouija"};
constexpr std::string_view kSilentH[] = {"hour", "honest", "honor", "honour", "heir"};
// Spoken either way, or an "an" that some keep ("an herb", "an historic").
constexpr std::string_view kOpenH[] = {"herb", "historic", "hotel", "homage"};
// After the "you"-words above are ruled out, these beginnings of u-words are spoken with a vowel ("an umbrella").
constexpr std::string_view kVowelU[] = {"un", "up", "ul", "um", "ug", "ud", "ut", "ur", "us", "ub"};

bool startsWithAny(std::string_view word, std::span<const std::string_view> beginnings) {
  return std::any_of(beginnings.begin(), beginnings.end(),
                     [word](std::string_view beginning) { return word.starts_with(beginning); });
}

bool isAnyOf(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

Sound letterName(char letter) {
  return kVowelNamedLetters.find(letter) != std::string_view::npos ? Sound::vowel : Sound::consonant;
}

bool isAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }

// "uni" is "you-ni" ("a unit", "a university") unless it is the prefix "un-" before m, n, d or r ("an unmet",
// "an uninvited", "an unidentified", "an unironic").
bool isYouNi(std::string_view word) {
  return word.starts_with("uni") &&
         (word.size() == 3 || std::string_view("mndr").find(word[3]) == std::string_view::npos);
}

// The sound of a word read as a word, from its lower-case spelling.
Sound spokenAsWord(std::string_view word) {
  const char first = word.front();
  if (!isAsciiLetter(first)) return Sound::either;
  switch (first) {
    case 'a':
    case 'i':
      return Sound::vowel;
    case 'e':
      return startsWithAny(word, kSpokenAsYou) ? Sound::consonant : Sound::vowel;
    case 'o':
      return isAnyOf(word, kSpokenAsW) ? Sound::consonant : Sound::vowel;
    case 'u':
      if (isYouNi(word) || startsWithAny(word, kSpokenAsYou)) return Sound::consonant;
      return startsWithAny(word, kVowelU) ? Sound::vowel : Sound::either;
    case 'h':
      if (startsWithAny(word, kSilentH)) return Sound::vowel;
      return startsWithAny(word, kOpenH) ? Sound::either : Sound::consonant;
    default:
      return Sound::consonant;
  }
}

}  // namespace

ArticleSound::Sound ArticleSound::of(std::string_view word, bool allCapitals) {
  const std::string folded = text::lowercased(word);
  if (folded.empty()) return Sound::either;
  if (folded.size() == 1) return isAsciiLetter(folded.front()) ? letterName(folded.front()) : Sound::either;
  const Sound asWord = spokenAsWord(folded);
  if (!allCapitals) return asWord;
  // Capitals may be read letter by letter ("an FAQ") or as a word ("a NASA probe"): only a sound both
  // readings share is sure.
  if (!isAsciiLetter(folded.front())) return Sound::either;
  return asWord == letterName(folded.front()) ? asWord : Sound::either;
}

}  // namespace quillet::dictate
