#include "platform/linux/nuspell/NuspellSpellChecker.h"

#include <algorithm>
#include <exception>
#include <nuspell/dictionary.hxx>
#include <nuspell/finder.hxx>
#include <utility>

#include "common/text/UnicodeText.h"

namespace quillet::platform::nuspell {

struct NuspellSpellChecker::Loaded {
  ::nuspell::Dictionary dictionary;
};

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// "en_GB.UTF-8@euro" or "en-GB" as the dictionary tag "en_GB"; nothing unless it is a language of two or three
// letters with at most two short parts after it. The tag names a file, so nothing else may pass.
std::optional<std::string> dictionaryTag(std::string_view value) {
  std::string tag(value.substr(0, value.find_first_of(".@")));
  std::replace(tag.begin(), tag.end(), '-', '_');
  std::size_t partCount = 0;
  std::size_t begin = 0;
  while (begin <= tag.size()) {
    const std::size_t end = std::min(tag.find('_', begin), tag.size());
    const std::string_view part = std::string_view(tag).substr(begin, end - begin);
    const bool isLanguage = partCount == 0;
    const bool letters = std::all_of(part.begin(), part.end(), isAsciiLetter);
    const bool alphanumeric =
        std::all_of(part.begin(), part.end(), [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); });
    if (isLanguage ? !(letters && part.size() >= 2 && part.size() <= 3)
                   : !(alphanumeric && part.size() >= 2 && part.size() <= 8)) {
      return std::nullopt;
    }
    if (++partCount > 3) return std::nullopt;
    begin = end + 1;
  }
  return tag;
}

std::string languageOf(std::string_view tag) { return std::string(tag.substr(0, tag.find('_'))); }

// The tags to try for `requested`: itself, the other regions of its language installed, then en_US.
std::vector<std::string> candidateTags(const std::string& requested,
                                       const std::vector<std::filesystem::path>& folders) {
  std::vector<std::string> tags{requested};
  std::vector<std::filesystem::path> installed;
  ::nuspell::search_dirs_for_dicts(folders, installed);
  std::vector<std::string> regions;
  const std::string language = languageOf(requested);
  for (const auto& affixFile : installed) {
    std::string stem = affixFile.stem().string();
    if (stem != requested && (stem == language || stem.starts_with(language + "_"))) regions.push_back(std::move(stem));
  }
  std::sort(regions.begin(), regions.end());
  tags.insert(tags.end(), regions.begin(), regions.end());
  tags.emplace_back(NuspellSpellChecker::kFallbackLanguage);
  return tags;
}

std::string joined(const std::vector<std::filesystem::path>& folders) {
  std::string text;
  for (const auto& folder : folders) text += (text.empty() ? "" : ", ") + folder.string();
  return text.empty() ? "no folder" : text;
}

}  // namespace

std::vector<std::filesystem::path> NuspellSpellChecker::defaultFolders() {
  std::vector<std::filesystem::path> folders;
  try {
    ::nuspell::append_default_dir_paths(folders);
  } catch (const std::exception&) {
    // Only the environment is read here; without it the system folders still hold Debian's dictionaries.
    folders = {"/usr/share/hunspell", "/usr/share/myspell"};
  }
  return folders;
}

std::optional<std::string> NuspellSpellChecker::languageFromEnvironment(const EnvironmentLookup& environment) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = environment(name);
    if (!value || value->empty()) continue;
    // The first variable set decides, as it does for the C library.
    const std::string_view locale = std::string_view(*value).substr(0, value->find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return std::nullopt;
    return dictionaryTag(*value);
  }
  return std::nullopt;
}

Expected<std::unique_ptr<NuspellSpellChecker>> NuspellSpellChecker::open(
    std::string_view languageTag, const std::vector<std::filesystem::path>& folders) {
  const std::string requested = dictionaryTag(languageTag).value_or(kFallbackLanguage);
  try {
    for (const std::string& tag : candidateTags(requested, folders)) {
      const std::filesystem::path affixFile = ::nuspell::search_dirs_for_one_dict(folders, tag);
      if (!affixFile.empty()) return openFiles(affixFile);
    }
  } catch (const std::exception& failure) {
    return Error("the spelling dictionaries cannot be listed: " + std::string(failure.what()));
  }
  const std::string wanted = requested == kFallbackLanguage ? requested : requested + " or " + kFallbackLanguage;
  return Error("no spelling dictionary for " + wanted + " in " + joined(folders));
}

Expected<std::unique_ptr<NuspellSpellChecker>> NuspellSpellChecker::openFiles(const std::filesystem::path& affixFile) {
  try {
    auto loaded = std::make_unique<Loaded>();
    loaded->dictionary.load_aff_dic(affixFile);
    return std::unique_ptr<NuspellSpellChecker>(new NuspellSpellChecker(std::move(loaded), affixFile.stem().string()));
  } catch (const std::exception& failure) {
    return Error("the spelling dictionary " + affixFile.string() + " cannot be loaded: " + failure.what());
  }
}

NuspellSpellChecker::NuspellSpellChecker(std::unique_ptr<const Loaded> loaded, std::string language)
    : loaded_(std::move(loaded)), language_(std::move(language)) {}

NuspellSpellChecker::~NuspellSpellChecker() = default;

bool NuspellSpellChecker::isCorrect(std::string_view word) const {
  // Nuspell calls ill-formed UTF-8 misspelt; such bytes are no word the user could fix.
  if (!text::isValidUTF8(word)) return true;
  try {
    return loaded_->dictionary.spell(word);
  } catch (const std::exception&) {
    return true;
  }
}

std::vector<std::string> NuspellSpellChecker::suggestions(std::string_view word) const {
  std::vector<std::string> proposed;
  if (!text::isValidUTF8(word)) return proposed;
  try {
    loaded_->dictionary.suggest(word, proposed);
  } catch (const std::exception&) {
    proposed.clear();
  }
  return proposed;
}

}  // namespace quillet::platform::nuspell
