#include "quillet-dictate/grammar/GrammarChecker.h"

#include <algorithm>
#include <string>

#include "common/text/UnicodeText.h"
#include "common/text/UuidString.h"
#include "quillet-dictate/grammar/ArticleRule.h"
#include "quillet-dictate/grammar/CapitalizationRule.h"
#include "quillet-dictate/grammar/ProseText.h"
#include "quillet-dictate/grammar/RepeatedWordRule.h"
#include "quillet-dictate/grammar/SpacingRule.h"
#include "quillet-dictate/grammar/UnambiguousOriginal.h"

namespace quillet::dictate {
namespace {

// The start of `text` that is checked: all of it when short enough, else up to its last white space within
// the limit, so that no word is cut.
std::string_view checkedPart(std::string_view text) {
  if (text.size() <= GrammarChecker::kLongestCheckedText) return text;
  const std::size_t lastSpace = text.find_last_of(" \t\r\n", GrammarChecker::kLongestCheckedText);
  return lastSpace == std::string_view::npos ? std::string_view() : text.substr(0, lastSpace);
}

// The findings in text order without overlaps: the one that begins first wins, and at the same place the
// rule of higher precedence; then at most `limit` of them.
std::vector<GrammarFinding> withoutOverlaps(std::vector<GrammarFinding> findings, std::size_t limit) {
  std::stable_sort(findings.begin(), findings.end(), [](const GrammarFinding& left, const GrammarFinding& right) {
    return left.begin != right.begin ? left.begin < right.begin : left.rule < right.rule;
  });
  std::vector<GrammarFinding> kept;
  for (auto& finding : findings) {
    if (kept.size() == limit) break;
    if (!kept.empty() && finding.begin < kept.back().end) continue;
    kept.push_back(std::move(finding));
  }
  return kept;
}

// The findings as issues, their byte offsets turned into UTF-16 units in one pass over the text.
std::vector<HarperBridge::Issue> issuesOf(std::string_view text, const std::vector<GrammarFinding>& findings) {
  std::vector<HarperBridge::Issue> issues;
  issues.reserve(findings.size());
  std::size_t byte = 0;
  std::size_t units = 0;
  const auto unitsAt = [&](std::size_t target) {
    units += text::utf16Length(text.substr(byte, target - byte));
    byte = target;
    return static_cast<int>(units);
  };
  for (const GrammarFinding& finding : findings) {
    const int start = unitsAt(finding.begin);
    const int end = unitsAt(finding.end);
    issues.push_back(HarperBridge::Issue{.start = start,
                                         .end = end,
                                         .message = finding.message,
                                         .replacement = finding.replacement,
                                         .kind = finding.kind});
  }
  return issues;
}

}  // namespace

GrammarChecker::GrammarChecker(const platform::SpellChecker& dictionary, platform::DefaultsStore& store)
    : userWords_(store), spelling_(dictionary, userWords_) {}

HarperBridge::Checked GrammarChecker::check(std::string_view text) const {
  // The rules read well-formed text; should the field hold ill-formed bytes, only fixes that can still be
  // found in it as written are kept.
  const bool wellFormed = text::isValidUTF8(text);
  const std::string repaired = wellFormed ? std::string() : text::wellFormed(text);
  const std::string_view whole = wellFormed ? text : std::string_view(repaired);
  const ProseText prose(checkedPart(whole));

  std::vector<GrammarFinding> found;
  spelling_.find(prose, found);
  RepeatedWordRule::find(prose, found);
  ArticleRule::find(prose, found);
  CapitalizationRule::find(prose, found);
  SpacingRule::find(prose, found);
  const std::vector<GrammarFinding> findings = withoutOverlaps(std::move(found), kMostIssues);

  HarperBridge::Checked result{.issues = issuesOf(prose.text(), findings), .errors = {}};
  const UnambiguousOriginal originals(whole, findings);
  for (const GrammarFinding& finding : findings) {
    auto fix = originals.of(finding);
    if (!fix || (!wellFormed && text.find(fix->original) == std::string_view::npos)) continue;
    result.errors.push_back(GrammarError{.id = text::newUuidString(),
                                         .original = std::move(fix->original),
                                         .corrected = std::move(fix->corrected),
                                         .type = finding.kind,
                                         .explanation = finding.message});
  }
  return result;
}

Status GrammarChecker::addToDictionary(std::string_view word) { return userWords_.add(word); }

}  // namespace quillet::dictate
