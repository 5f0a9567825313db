#include <gtest/gtest.h>

#include <string_view>

#include "quillet-dictate/grammar/ArticleSound.h"

namespace quillet::dictate {
namespace {

using Sound = ArticleSound::Sound;

TEST(ArticleSoundTest, HearsTheFirstSoundOfCommonExceptions) {
  const struct {
    std::string_view word;
    bool allCapitals;
    Sound sound;
  } cases[] = {
      {"apple", false, Sound::vowel},
      {"Apple", false, Sound::vowel},
      {"banana", false, Sound::consonant},
      {"hour", false, Sound::vowel},
      {"hourly", false, Sound::vowel},
      {"honest", false, Sound::vowel},
      {"honour", false, Sound::vowel},
      {"heir", false, Sound::vowel},
      {"house", false, Sound::consonant},
      {"history", false, Sound::consonant},
      {"historic", false, Sound::either},
      {"herb", false, Sound::either},
      {"user", false, Sound::consonant},
      {"usual", false, Sound::consonant},
      {"university", false, Sound::consonant},
      {"unit", false, Sound::consonant},
      {"unique", false, Sound::consonant},
      {"uninvited", false, Sound::vowel},
      {"unmet", false, Sound::vowel},
      {"umbrella", false, Sound::vowel},
      {"utility", false, Sound::consonant},
      {"utter", false, Sound::vowel},
      {"urban", false, Sound::vowel},
      {"urine", false, Sound::consonant},
      {"url", false, Sound::consonant},
      {"Uber", false, Sound::vowel},
      {"uvula", false, Sound::consonant},
      {"one", false, Sound::consonant},
      {"once", false, Sound::consonant},
      {"onerous", false, Sound::vowel},
      {"European", false, Sound::consonant},
      {"ewe", false, Sound::consonant},
      {"egg", false, Sound::vowel},
      {"x", false, Sound::vowel},
      {"u", false, Sound::consonant},
      {"b", false, Sound::consonant},
      {"élan", false, Sound::either},
      {"MBA", true, Sound::either},
      {"FAQ", true, Sound::either},
      {"URL", true, Sound::consonant},
      {"API", true, Sound::vowel},
      {"NASA", true, Sound::either},
      {"HOUR", true, Sound::vowel},
      {"ONE", true, Sound::either},
      {"UK", true, Sound::either},
      {"BBC", true, Sound::consonant},
      {"", false, Sound::either},
  };
  for (const auto& [word, allCapitals, sound] : cases) EXPECT_EQ(ArticleSound::of(word, allCapitals), sound) << word;
}

}  // namespace
}  // namespace quillet::dictate
