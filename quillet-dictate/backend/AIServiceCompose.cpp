// Replies from what is on screen: the compose and plan requests of the AI client.
#include "quillet-dictate/backend/AIService.h"

#include <algorithm>

#include "common/contract/BackendEndpoints.h"
#include "common/text/UnicodeText.h"
#include "quillet-dictate/accessibility/LogText.h"
#include "quillet-dictate/backend/CleanedAnswer.h"
#include "quillet-dictate/backend/PlanText.h"

namespace quillet::dictate {

namespace {

// The first `count` characters of `text` on one line, and "…" when there is more.
std::string preview(const std::string& text, std::size_t count) {
  std::string shown = leadingCharacters(text, count);
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  if (text::characterCount(text) > count) shown += "…";
  return shown;
}

std::string bytes(const std::string& text) { return std::to_string(text::characterCount(text)) + "B"; }

}  // namespace

void AIService::composeWithContext(const std::string& transcript, const std::string& context,
                                   const std::string& appHint, const std::optional<std::string>& angle,
                                   Completion<std::string> completion) {
  // Signed out is said before anything else, even before the intent is looked at.
  if (settings_.supabaseAccessToken.get().empty()) {
    completion(AIFailure{VessioError::noApiKey()});
    return;
  }
  const std::string intent = text::trimmedWhitespaceAndNewlines(transcript);
  if (intent.empty()) {
    completion(std::string());
    return;
  }
  nlohmann::json body{{"text", intent}, {"mode", "compose"}, {"context", context}, {"appHint", appHint}};
  if (angle && !angle->empty()) body["angle"] = *angle;
  log_.log("[COMPOSE] → app=" + appHint + " ctx=" + bytes(context) + " intent=" + bytes(intent) +
           " angle=" + (angle ? *angle : "-") + " \"" + preview(intent, kLoggedCharacters) + "\"");
  voiceCleanupCall(std::move(body), kComposeTimeoutSeconds, "[COMPOSE]",
                   [this, completion = std::move(completion)](AIOutcome<std::string> cleaned,
                                                              std::chrono::milliseconds elapsed) {
                     if (cleaned.hasValue()) {
                       log_.log("[COMPOSE] ← " + std::to_string(elapsed.count()) + "ms out=" + bytes(cleaned.value()) +
                                " \"" + preview(cleaned.value(), kLoggedCharacters) + "\"");
                     }
                     completion(std::move(cleaned));
                   });
}

void AIService::planAction(const std::string& transcript, const std::string& context, const std::string& appHint,
                           Completion<ActionPlan> completion) {
  if (settings_.supabaseAccessToken.get().empty()) {
    completion(AIFailure{VessioError::noApiKey()});
    return;
  }
  const std::string intent = text::trimmedWhitespaceAndNewlines(transcript);
  if (intent.empty()) {
    completion(ActionPlan{});
    return;
  }
  log_.log("[PLAN] → app=" + appHint + " ctx=" + bytes(context) + " intent=" + bytes(intent) + " \"" +
           preview(intent, kLoggedCharacters) + "\"");
  voiceCleanupCall(
      {{"text", intent}, {"mode", "plan"}, {"context", context}, {"appHint", appHint}}, kPlanTimeoutSeconds, "[PLAN]",
      [this, completion = std::move(completion)](AIOutcome<std::string> cleaned, std::chrono::milliseconds elapsed) {
        if (cleaned.failed()) {
          completion(AIFailure{std::move(cleaned).error()});
          return;
        }
        ActionPlan plan = parsePlanOutput(cleaned.value());
        std::string labels;
        for (const auto& option : plan.options) labels += (labels.empty() ? "" : " / ") + option.label;
        log_.log("[PLAN] ← " + std::to_string(elapsed.count()) + "ms reading=\"" + plan.reading + "\" options=[" +
                 labels + "]");
        // Not a failure: the reply flow decides what a plan without angles means.
        if (plan.options.empty()) {
          log_.log("[PLAN] ⚠️ parse produced empty plan — raw=\"" +
                   leadingCharacters(cleaned.value(), kLoggedRawPlanCharacters) + "\"");
        }
        completion(std::move(plan));
      });
}

void AIService::voiceCleanupCall(nlohmann::json body, double timeoutSeconds, std::string logTag,
                                 std::function<void(AIOutcome<std::string>, std::chrono::milliseconds)> completion) {
  const auto started = clock_.monotonicNow();
  postJSONWithRefresh({backend::path::kVoiceCleanup, std::move(body), timeoutSeconds},
                      [this, alive = lifetime_.watch(), started, logTag = std::move(logTag),
                       completion = std::move(completion)](AIOutcome<std::string> outcome) {
                        if (alive.ended()) return;
                        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                            clock_.monotonicNow() - started);
                        if (outcome.failed()) {
                          completion(std::move(outcome), elapsed);
                          return;
                        }
                        auto cleaned = cleanedTextOf(outcome.value());
                        if (cleaned.failed()) {
                          log_.log(logTag + " decode error: " + cleaned.error().description());
                          completion(AIFailure{VessioError::decode(cleaned.error().description())}, elapsed);
                          return;
                        }
                        completion(std::move(cleaned).value(), elapsed);
                      });
}

}  // namespace quillet::dictate
