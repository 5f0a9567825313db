#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result/Expected.h"
#include "platform/EnvironmentLookup.h"
#include "platform/SpellChecker.h"

namespace quillet::platform::nuspell {

// Nuspell on an installed hunspell dictionary (an .aff and a .dic file named after the language, such as
// /usr/share/hunspell/en_US.aff from Debian's hunspell-en-us). Loading takes a few tens of milliseconds, so it
// belongs off the main thread; once loaded, spell and suggest only read the dictionary, which nuspell makes
// safe from several threads at once.
class NuspellSpellChecker final : public SpellChecker {
 public:
  static constexpr const char* kFallbackLanguage = "en_US";

  // Where dictionaries are looked for, in order: $DICPATH, the user's and the system's hunspell and myspell
  // folders, as nuspell lists them.
  [[nodiscard]] static std::vector<std::filesystem::path> defaultFolders();

  // The language the user reads messages in (LC_ALL, else LC_MESSAGES, else LANG) as a dictionary tag:
  // "en_GB.UTF-8" gives "en_GB". Nothing for the C and POSIX locales, an unset one, or a value that is no
  // language tag.
  [[nodiscard]] static std::optional<std::string> languageFromEnvironment(const EnvironmentLookup& environment);

  // Loads the dictionary of `languageTag` ("en_GB", "en-GB" or "en"); without one, that of another region
  // of the same language; without that, en_US. Fails, naming the folders searched, when none of them is
  // installed or the one found cannot be read. A tag that is no language tag counts as en_US.
  [[nodiscard]] static Expected<std::unique_ptr<NuspellSpellChecker>> open(
      std::string_view languageTag, const std::vector<std::filesystem::path>& folders = defaultFolders());

  // Loads the dictionary whose affix file is `affixFile` (its word list lies beside it, ending in .dic).
  [[nodiscard]] static Expected<std::unique_ptr<NuspellSpellChecker>> openFiles(const std::filesystem::path& affixFile);

  ~NuspellSpellChecker() override;
  NuspellSpellChecker(const NuspellSpellChecker&) = delete;
  NuspellSpellChecker& operator=(const NuspellSpellChecker&) = delete;

  std::string language() const override { return language_; }
  bool isCorrect(std::string_view word) const override;
  std::vector<std::string> suggestions(std::string_view word) const override;

 private:
  struct Loaded;
  NuspellSpellChecker(std::unique_ptr<const Loaded> loaded, std::string language);

  std::unique_ptr<const Loaded> loaded_;
  std::string language_;
};

}  // namespace quillet::platform::nuspell
