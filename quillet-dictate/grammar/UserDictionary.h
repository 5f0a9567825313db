#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result/Expected.h"
#include "platform/DefaultsStore.h"

namespace quillet::dictate {

// The words the user added to the spelling dictionary, kept in the settings store under
// "vantix.userDictionary" as a JSON array of strings (UTF-8 bytes), so they last beyond this run.
// Case does not matter when a word is looked up. Safe from any thread.
class UserDictionary {
 public:
  static constexpr std::size_t kLongestWord = 100;  // bytes

  // Reads the stored list; an unreadable one counts as empty and is never overwritten.
  explicit UserDictionary(platform::DefaultsStore& store);

  [[nodiscard]] bool contains(std::string_view word) const;

  // Adds `word`, trimmed, and stores the list at once (merged with what the store holds by then). Fails for
  // an empty word, one with white space inside, ill-formed UTF-8 or more than 100 bytes, when the stored list
  // cannot be read (it is left as it is), and when the store refuses the write.
  Status add(std::string_view word);

  // The words in the order they were added.
  [[nodiscard]] std::vector<std::string> words() const;

 private:
  // The stored list, or why it cannot be read; an absent one is empty.
  [[nodiscard]] Expected<std::vector<std::string>> stored() const;
  void remember(std::vector<std::string> words);

  platform::DefaultsStore& store_;
  mutable std::mutex mutex_;
  std::vector<std::string> words_;
  std::set<std::string, std::less<>> lowercased_;
};

}  // namespace quillet::dictate
