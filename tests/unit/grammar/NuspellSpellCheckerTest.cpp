#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/nuspell/NuspellSpellChecker.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::platform::nuspell {
namespace {

// Debian's hunspell-en-us, which scripts/install-deps.sh installs.
const std::filesystem::path kInstalledAffixes = "/usr/share/hunspell/en_US.aff";

// A folder of dictionaries named `tags`, each a link to the installed en_US files.
void installAs(const std::filesystem::path& folder, const std::vector<std::string>& tags) {
  for (const auto& tag : tags) {
    std::filesystem::create_symlink(kInstalledAffixes, folder / (tag + ".aff"));
    std::filesystem::create_symlink(std::filesystem::path(kInstalledAffixes).replace_extension(".dic"),
                                    folder / (tag + ".dic"));
  }
}

TEST(NuspellSpellCheckerTest, ReadsTheLanguageFromTheLocaleVariables) {
  using Variables = std::map<std::string, std::string>;
  const struct {
    std::string_view name;
    Variables variables;
    std::optional<std::string> language;
  } cases[] = {
      {"LANG", {{"LANG", "en_GB.UTF-8"}}, "en_GB"},
      {"LC_ALL wins", {{"LC_ALL", "de_DE@euro"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}}, "de_DE"},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "fr_FR"},
      {"an empty variable is unset", {{"LC_ALL", ""}, {"LANG", "pt_BR"}}, "pt_BR"},
      {"a language alone", {{"LANG", "nl"}}, "nl"},
      {"a hyphen", {{"LANG", "en-AU"}}, "en_AU"},
      {"the C locale", {{"LANG", "C.UTF-8"}}, std::nullopt},
      {"POSIX", {{"LC_ALL", "POSIX"}, {"LANG", "en_US"}}, std::nullopt},
      {"nothing set", {}, std::nullopt},
      {"a path is no language", {{"LANG", "../../tmp/evil"}}, std::nullopt},
      {"nor anything else", {{"LANG", "english please"}}, std::nullopt},
  };
  for (const auto& [name, variables, language] : cases) {
    const EnvironmentLookup environment = [&variables](const char* variable) -> std::optional<std::string> {
      const auto found = variables.find(variable);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(NuspellSpellChecker::languageFromEnvironment(environment), language) << name;
  }
}

TEST(NuspellSpellCheckerTest, SpellsAndSuggestsWithTheInstalledDictionary) {
  auto opened = NuspellSpellChecker::open("en_US");
  ASSERT_TRUE(opened.hasValue()) << opened.error().description();
  const auto& dictionary = *opened.value();
  EXPECT_EQ(dictionary.language(), "en_US");
  EXPECT_TRUE(dictionary.isCorrect("hello"));
  EXPECT_TRUE(dictionary.isCorrect("don’t"));
  EXPECT_FALSE(dictionary.isCorrect("tset"));
  EXPECT_TRUE(dictionary.isCorrect("ab\xFF"));  // unreadable: never flagged
  const auto suggestions = dictionary.suggestions("recieve");
  ASSERT_FALSE(suggestions.empty());
  EXPECT_EQ(suggestions.front(), "receive");
  EXPECT_TRUE(dictionary.suggestions("hello\xFF").empty());
}

TEST(NuspellSpellCheckerTest, FallsBackToAnotherRegionThenToUsEnglish) {
  const struct {
    std::string_view name;
    std::vector<std::string> installed;
    std::string_view requested;
    std::string language;
  } cases[] = {
      {"the language asked for", {"en_GB", "en_US"}, "en_GB", "en_GB"},
      {"a hyphenated tag", {"en_GB", "en_US"}, "en-GB", "en_GB"},
      {"another region of the language", {"en_AU", "en_US"}, "en_GB", "en_AU"},
      {"US English for another language", {"en_US"}, "de_DE", "en_US"},
      {"US English for a tag that is none", {"en_US"}, "../en_GB", "en_US"},
  };
  for (const auto& [name, installed, requested, language] : cases) {
    const test::TemporaryDirectory folder;
    installAs(folder.path(), installed);
    auto opened = NuspellSpellChecker::open(requested, {folder.path()});
    ASSERT_TRUE(opened.hasValue()) << name << ": " << opened.error().description();
    EXPECT_EQ(opened.value()->language(), language) << name;
    EXPECT_TRUE(opened.value()->isCorrect("color")) << name;
  }
}

TEST(NuspellSpellCheckerTest, AMissingOrBrokenDictionaryIsAnErrorValue) {
  const test::TemporaryDirectory empty;
  const auto missing = NuspellSpellChecker::open("fr_FR", {empty.path()});
  ASSERT_TRUE(missing.failed());
  EXPECT_NE(missing.error().description().find("fr_FR or en_US"), std::string::npos) << missing.error().description();
  EXPECT_NE(missing.error().description().find(empty.path().string()), std::string::npos);

  const test::TemporaryDirectory broken;
  std::filesystem::create_symlink(kInstalledAffixes, broken.path() / "en_US.aff");
  const auto withoutWords = NuspellSpellChecker::openFiles(broken.path() / "en_US.aff");
  ASSERT_TRUE(withoutWords.failed());
  EXPECT_NE(withoutWords.error().description().find("cannot be loaded"), std::string::npos)
      << withoutWords.error().description();
  EXPECT_TRUE(NuspellSpellChecker::open("en_US", {broken.path()}).failed());

  // A word list that is no word list: nuspell throws, and the adapter answers an error instead.
  std::ofstream(broken.path() / "en_US.dic") << "garbage\n\xFF\xFE\n";
  const auto garbled = NuspellSpellChecker::open("en_US", {broken.path()});
  ASSERT_TRUE(garbled.failed());
  EXPECT_NE(garbled.error().description().find("cannot be loaded"), std::string::npos) << garbled.error().description();
}

TEST(NuspellSpellCheckerTest, AnswersFromSeveralThreadsAtOnce) {
  auto opened = NuspellSpellChecker::open("en_US");
  ASSERT_TRUE(opened.hasValue());
  const auto& dictionary = *opened.value();
  std::vector<int> wrong(4, 0);
  {
    std::vector<std::jthread> threads;
    for (int& errors : wrong) {
      threads.emplace_back([&dictionary, &errors] {
        for (int round = 0; round < 5; ++round) {
          if (!dictionary.isCorrect("separate") || dictionary.isCorrect("seperate")) ++errors;
          const auto suggestions = dictionary.suggestions("seperate");
          if (suggestions.empty() || suggestions.front() != "separate") ++errors;
        }
      });
    }
  }
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace quillet::platform::nuspell
