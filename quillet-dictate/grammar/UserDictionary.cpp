#include "quillet-dictate/grammar/UserDictionary.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/text/UnicodeText.h"
#include "quillet-dictate/shell/SettingsKeys.h"

namespace quillet::dictate {
namespace {

bool hasWhiteSpace(std::string_view word) {
  bool found = false;
  text::forEachCharacter(word, [&found](std::string_view character) {
    found = found || text::leadingCodePointOf(character).isWhiteSpace;
  });
  return found;
}

}  // namespace

UserDictionary::UserDictionary(platform::DefaultsStore& store) : store_(store) {
  auto words = stored();
  if (words.hasValue()) remember(std::move(words).value());
}

bool UserDictionary::contains(std::string_view word) const {
  const std::string key = text::lowercased(word);
  const std::lock_guard lock(mutex_);
  return lowercased_.contains(key);
}

Status UserDictionary::add(std::string_view word) {
  if (!text::isValidUTF8(word)) return Error("the word is not well-formed UTF-8");
  std::string trimmed = text::trimmedWhitespaceAndNewlines(word);
  if (trimmed.empty()) return Error("an empty word cannot be added to the dictionary");
  if (trimmed.size() > kLongestWord) return Error("the word is longer than " + std::to_string(kLongestWord) + " bytes");
  if (hasWhiteSpace(trimmed)) return Error("\"" + trimmed + "\" is more than one word");

  const std::lock_guard lock(mutex_);
  auto current = stored();
  if (current.failed()) return current.error();
  std::vector<std::string> words = std::move(current).value();
  const std::string key = text::lowercased(trimmed);
  const bool known = std::any_of(words.begin(), words.end(),
                                 [&key](const std::string& stored) { return text::lowercased(stored) == key; });
  if (!known) {
    words.push_back(std::move(trimmed));
    const std::string json = nlohmann::json(words).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (Status saved = store_.set(settings_key::kUserDictionary, platform::DefaultsData(json.begin(), json.end()));
        saved.failed()) {
      return saved;
    }
  }
  remember(std::move(words));
  return succeeded();
}

std::vector<std::string> UserDictionary::words() const {
  const std::lock_guard lock(mutex_);
  return words_;
}

Expected<std::vector<std::string>> UserDictionary::stored() const {
  const auto value = store_.value(settings_key::kUserDictionary);
  if (!value) return std::vector<std::string>{};
  const auto* data = std::get_if<platform::DefaultsData>(&*value);
  if (data == nullptr) return Error("the stored dictionary is not JSON data");
  const auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
  if (json.is_discarded() || !json.is_array()) return Error("the stored dictionary is not a JSON array");
  std::vector<std::string> words;
  for (const auto& entry : json) {
    if (!entry.is_string()) return Error("the stored dictionary holds something other than words");
    words.push_back(entry.get<std::string>());
  }
  return words;
}

void UserDictionary::remember(std::vector<std::string> words) {
  lowercased_.clear();
  for (const auto& word : words) lowercased_.insert(text::lowercased(word));
  words_ = std::move(words);
}

}  // namespace quillet::dictate
