#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillet-dictate/grammar/UserDictionary.h"
#include "quillet-dictate/shell/SettingsKeys.h"
#include "tests/unit/grammar/GrammarTestSupport.h"

namespace quillet::dictate {
namespace {

using platform::fake::MemoryDefaultsStore;

platform::DefaultsData dataOf(const std::string& json) { return platform::DefaultsData(json.begin(), json.end()); }

// The stored list as the host would parse it.
nlohmann::json storedList(const MemoryDefaultsStore& store) {
  const auto data = store.dataValue(settings_key::kUserDictionary);
  if (!data) return nullptr;
  return nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
}

TEST(UserDictionaryTest, StoresAddedWordsAsAJsonArrayAndLooksThemUpWithoutCase) {
  MemoryDefaultsStore store;
  UserDictionary words(store);
  EXPECT_EQ(words.add("  Vantix\n"), succeeded());
  EXPECT_EQ(words.add("kubectl"), succeeded());
  EXPECT_EQ(words.add("VANTIX"), succeeded());  // already there in another case: stored once

  EXPECT_EQ(storedList(store), nlohmann::json::array({"Vantix", "kubectl"}));
  EXPECT_EQ(words.words(), (std::vector<std::string>{"Vantix", "kubectl"}));
  EXPECT_TRUE(words.contains("vantix"));
  EXPECT_TRUE(words.contains("Kubectl"));
  EXPECT_FALSE(words.contains("kube"));
  // A second list over the same store reads what the first stored.
  EXPECT_TRUE(UserDictionary(store).contains("VANTIX"));
}

TEST(UserDictionaryTest, RefusesWhatIsNoSingleWord) {
  const struct {
    std::string_view name;
    std::string word;
  } cases[] = {
      {"empty", ""},
      {"only spaces", " \n\t "},
      {"two words", "two words"},
      {"a non-breaking space inside", "two\u00A0words"},
      {"ill-formed", "ab\xFF"},
      {"too long", std::string(UserDictionary::kLongestWord + 1, 'a')},
  };
  for (const auto& [name, word] : cases) {
    MemoryDefaultsStore store;
    UserDictionary words(store);
    EXPECT_TRUE(words.add(word).failed()) << name;
    EXPECT_FALSE(store.contains(settings_key::kUserDictionary)) << name;
  }
}

TEST(UserDictionaryTest, NeverOverwritesAStoredListItCannotRead) {
  const struct {
    std::string_view name;
    platform::DefaultsValue stored;
  } cases[] = {
      {"not json", dataOf("[\"a\", ")},
      {"not an array", dataOf("{\"words\": []}")},
      {"not only words", dataOf("[\"a\", 3]")},
      {"another type", std::string("[\"a\"]")},
  };
  for (const auto& [name, stored] : cases) {
    MemoryDefaultsStore store;
    ASSERT_EQ(store.set(settings_key::kUserDictionary, stored), succeeded());
    UserDictionary words(store);
    EXPECT_FALSE(words.contains("a")) << name;
    EXPECT_TRUE(words.add("word").failed()) << name;
    EXPECT_EQ(store.value(settings_key::kUserDictionary), stored) << name;
  }
}

TEST(UserDictionaryTest, MergesWithWordsStoredSinceItWasRead) {
  MemoryDefaultsStore store;
  UserDictionary first(store);
  UserDictionary second(store);
  ASSERT_EQ(first.add("alpha"), succeeded());
  ASSERT_EQ(second.add("beta"), succeeded());
  EXPECT_EQ(storedList(store), nlohmann::json::array({"alpha", "beta"}));
  EXPECT_TRUE(second.contains("alpha"));
}

}  // namespace
}  // namespace quillet::dictate
