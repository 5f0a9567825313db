#include "quillet-dictate/grammar/HarperBridge.h"

#include <algorithm>
#include <utility>

#include "quillet-dictate/grammar/GrammarChecker.h"

namespace quillet::dictate {

HarperBridge::HarperBridge(std::shared_ptr<GrammarChecker> checker) : checker_(std::move(checker)) {}

std::vector<HarperBridge::Issue> HarperBridge::check(std::string_view text) const { return checkBoth(text).issues; }

std::vector<GrammarError> HarperBridge::checkAsGrammarErrors(std::string_view text) const {
  std::vector<GrammarError> errors;
  for (auto& error : checkBoth(text).errors) {
    // The capsule underlines and fixes every occurrence of an original, so one error already stands for them all.
    const bool known = std::any_of(errors.begin(), errors.end(), [&error](const GrammarError& kept) {
      return kept.original == error.original && kept.corrected == error.corrected;
    });
    if (!known) errors.push_back(std::move(error));
  }
  return errors;
}

HarperBridge::Checked HarperBridge::checkBoth(std::string_view text) const {
  if (!checker_) return {};
  return checker_->check(text);
}

Status HarperBridge::addToDictionary(std::string_view word) {
  if (!checker_) return Error("no spelling dictionary is loaded");
  return checker_->addToDictionary(word);
}

}  // namespace quillet::dictate
