#include "quillet-dictate/grammar/SuggestionOrder.h"

#include <algorithm>
#include <tuple>

#include "common/text/UnicodeText.h"

namespace quillet::dictate {
namespace {

// Short words that are often run together with the next one ("alot", "infact", "eachother").
constexpr std::string_view kFunctionWords[] = {"a",  "an", "the", "of",   "in",    "on",   "at",
                                               "as", "to", "no",  "each", "every", "thank"};

// The user-perceived characters of `word` in lower case.
std::vector<std::string> foldedCharacters(std::string_view word) {
  std::vector<std::string> characters;
  const std::string folded = text::lowercased(word);
  text::forEachCharacter(folded, [&characters](std::string_view character) { characters.emplace_back(character); });
  return characters;
}

bool keepsFirstLetter(const std::vector<std::string>& word, const std::vector<std::string>& candidate) {
  return !word.empty() && !candidate.empty() && word.front() == candidate.front();
}

bool swapsNeighbours(const std::vector<std::string>& word, const std::vector<std::string>& candidate) {
  if (word.size() != candidate.size()) return false;
  std::vector<std::size_t> differences;
  for (std::size_t index = 0; index < word.size() && differences.size() <= 2; ++index) {
    if (word[index] != candidate[index]) differences.push_back(index);
  }
  return differences.size() == 2 && differences[1] == differences[0] + 1 &&
         word[differences[0]] == candidate[differences[1]] && word[differences[1]] == candidate[differences[0]];
}

// Words whose "'s" is "is" or "us" ("thats" → "that's"); elsewhere an "s" is more often a plural than a
// possessive that lost its apostrophe ("citys" is not "city's").
constexpr std::string_view kContractedBeforeS[] = {"that", "it",  "what", "there", "here", "who",
                                                   "he",   "she", "let",  "where", "how"};

bool isApostrophe(const std::string& character) { return character == "'" || character == "’"; }

// Whether `candidate` is `word` with a contraction's apostrophe put back ("dont" → "don't", "youre" → "you're").
bool restoresApostrophe(const std::vector<std::string>& word, const std::vector<std::string>& candidate) {
  const auto apostrophe = std::find_if(candidate.begin(), candidate.end(), isApostrophe);
  if (apostrophe == candidate.end() || candidate.size() != word.size() + 1) return false;
  std::vector<std::string> joined(candidate.begin(), apostrophe);
  joined.insert(joined.end(), apostrophe + 1, candidate.end());
  if (joined != word) return false;
  const bool possessiveS = apostrophe + 2 == candidate.end() && *(apostrophe + 1) == "s";
  if (!possessiveS) return true;
  std::string stem;
  for (auto character = candidate.begin(); character != apostrophe; ++character) stem += *character;
  return std::find(std::begin(kContractedBeforeS), std::end(kContractedBeforeS), stem) != std::end(kContractedBeforeS);
}

// The optimal string alignment distance: insertions, deletions, replacements and swaps of neighbours.
std::size_t editDistance(const std::vector<std::string>& from, const std::vector<std::string>& to) {
  std::vector<std::vector<std::size_t>> distance(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
  for (std::size_t row = 0; row <= from.size(); ++row) distance[row][0] = row;
  for (std::size_t column = 0; column <= to.size(); ++column) distance[0][column] = column;
  for (std::size_t row = 1; row <= from.size(); ++row) {
    for (std::size_t column = 1; column <= to.size(); ++column) {
      const std::size_t replaced = distance[row - 1][column - 1] + (from[row - 1] == to[column - 1] ? 0 : 1);
      distance[row][column] = std::min({distance[row - 1][column] + 1, distance[row][column - 1] + 1, replaced});
      if (row > 1 && column > 1 && from[row - 1] == to[column - 2] && from[row - 2] == to[column - 1]) {
        distance[row][column] = std::min(distance[row][column], distance[row - 2][column - 2] + 1);
      }
    }
  }
  return distance[from.size()][to.size()];
}

struct Traits {
  bool onlyCase = false;
  bool split = false;
  bool splitsOffFunctionWord = false;
  bool changesCase = false;
  bool swapsNeighbours = false;
  bool restoresApostrophe = false;
  bool keepsFirstLetter = false;

  // Lower sorts first.
  [[nodiscard]] auto rank() const {
    return std::tuple(!onlyCase, split && !splitsOffFunctionWord, changesCase,
                      !(swapsNeighbours || splitsOffFunctionWord || restoresApostrophe), !keepsFirstLetter);
  }
};

Traits traitsOf(std::string_view word, const std::vector<std::string>& wordCharacters, bool wordIsLowercase,
                std::string_view candidate) {
  Traits traits;
  const std::size_t separator = candidate.find_first_of(" -");
  traits.split = separator != std::string_view::npos && word.find_first_of(" -") == std::string_view::npos;
  if (traits.split) {
    const std::string_view first = candidate.substr(0, separator);
    traits.splitsOffFunctionWord = std::find(std::begin(kFunctionWords), std::end(kFunctionWords),
                                             text::lowercased(first)) != std::end(kFunctionWords);
  }
  const auto lead = text::leadingCodePointOf(candidate);
  traits.changesCase = wordIsLowercase && lead.isLetter && !lead.isLowercase;
  const std::vector<std::string> characters = foldedCharacters(candidate);
  traits.onlyCase = characters == wordCharacters;
  traits.swapsNeighbours = swapsNeighbours(wordCharacters, characters);
  traits.restoresApostrophe = restoresApostrophe(wordCharacters, characters);
  traits.keepsFirstLetter = keepsFirstLetter(wordCharacters, characters);
  return traits;
}

}  // namespace

std::vector<std::string> SuggestionOrder::ranked(std::string_view word, std::vector<std::string> suggestions) {
  const std::vector<std::string> wordCharacters = foldedCharacters(word);
  const bool wordIsLowercase = text::leadingCodePointOf(word).isLowercase;
  std::vector<std::pair<Traits, std::string>> ranked;
  ranked.reserve(suggestions.size());
  for (auto& suggestion : suggestions) {
    Traits traits = traitsOf(word, wordCharacters, wordIsLowercase, suggestion);
    ranked.emplace_back(traits, std::move(suggestion));
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& left, const auto& right) { return left.first.rank() < right.first.rank(); });
  std::vector<std::string> ordered;
  ordered.reserve(ranked.size());
  for (auto& entry : ranked) ordered.push_back(std::move(entry.second));
  return ordered;
}

bool SuggestionOrder::isTypingSlip(std::string_view word, std::string_view suggestion) {
  const std::vector<std::string> wordCharacters = foldedCharacters(word);
  const std::vector<std::string> characters = foldedCharacters(suggestion);
  constexpr std::size_t kMostSlips = 2;
  if (editDistance(wordCharacters, characters) > kMostSlips) return false;
  return keepsFirstLetter(wordCharacters, characters) || swapsNeighbours(wordCharacters, characters);
}

}  // namespace quillet::dictate
