// The action tab's reply from what is on screen: an intent, typed or spoken, is planned into directions, one is
// picked, and the backend composes the reply that becomes the HUD's single result.
#include "quillet-dictate/hud/VoiceHUD.h"

#include "common/text/UnicodeText.h"

namespace quillet::dictate {

namespace {

std::string characters(const std::string& text) { return std::to_string(text::characterCount(text)); }

}  // namespace

VoiceHUD::ReplyContext VoiceHUD::replyContext() const {
  const auto page = vm_.pageContext.get();
  if (!page) return {std::string(), std::string(rawValue(PageContext::AppHint::generic))};
  return {page->text, std::string(rawValue(page->appHint))};
}

void VoiceHUD::handleTypedIntent(const std::string& text) {
  const std::string intent = text::trimmedWhitespaceAndNewlines(text);
  if (intent.empty()) return;
  if (!vm_.pageContext.get() && dependencies_.captureContext) {
    const PageContext captured = dependencies_.captureContext();
    vm_.pageContext.set(captured);
    vm_.composeMode.set(true);
    dependencies_.log.log("📄 typed-intent context snap: " + std::string(rawValue(captured.appHint)) + " " +
                          characters(captured.text) + " chars");
  }
  vm_.intentText.set(intent);
  vm_.typedIntent.set(std::string());
  runActionPlan(intent);
}

void VoiceHUD::startContextVoiceCapture() {
  std::optional<PageContext> context = vm_.pageContext.get();
  if (!context && dependencies_.captureContext) context = dependencies_.captureContext();
  const PageContext shown = context.value_or(PageContext{});
  dependencies_.log.log("📄 in-tab voice context snap: " + std::string(rawValue(shown.appHint)) + " " +
                        characters(shown.text) + " chars");
  dependencies_.log.log("🎯 startContextVoiceCapture: preserving existing insertion target");
  beginRecordingSession({.reanchorHUD = false,
                         .activeTab = HUDTab::action,
                         .composeMode = true,
                         .pageContext = std::move(context),
                         .preserveSelectionState = true,
                         .showPanel = true});
}

void VoiceHUD::runActionPlan(const std::string& text) {
  const std::string intent = text::trimmedWhitespaceAndNewlines(text);
  if (intent.empty()) return;
  const ReplyContext context = replyContext();
  dependencies_.log.log("🧭 plan: appHint=" + context.appHint + " ctxChars=" + characters(context.text) +
                        " intent=" + characters(intent));
  vm_.actionPlan.set(std::nullopt);
  vm_.selectedActionOption.set(std::nullopt);
  vm_.alternatives.set({});
  vm_.isPlanning.set(true);
  dependencies_.ai.planAction(
      intent, context.text, context.appHint, forThisSession([intent](VoiceHUD& hud, AIOutcome<ActionPlan> planned) {
        hud.vm_.isPlanning.set(false);
        if (planned.failed()) {
          hud.dependencies_.log.log("🧭 plan failed: " + planned.error().description() +
                                    " — falling back to direct compose");
          hud.runSingleCompose(intent, std::nullopt);
          return;
        }
        if (planned.value().options.empty()) {
          hud.dependencies_.log.log("🧭 plan returned empty — falling back to direct compose");
          hud.runSingleCompose(intent, std::nullopt);
          return;
        }
        hud.dependencies_.log.log("🧭 plan got " + std::to_string(planned.value().options.size()) + " options");
        hud.vm_.actionPlan.set(std::move(planned).value());
      }));
}

void VoiceHUD::handlePickActionOption(const std::string& label) {
  const std::string picked = text::trimmedWhitespaceAndNewlines(label);
  if (picked.empty()) return;
  dependencies_.log.log("🧭 picked option: " + picked);
  vm_.selectedActionOption.set(picked);
  vm_.actionPlan.set(std::nullopt);
  runSingleCompose(vm_.intentText.get(), picked);
}

void VoiceHUD::handleRegenerateComposed() {
  const std::string intent = text::trimmedWhitespaceAndNewlines(vm_.intentText.get());
  if (intent.empty()) return;
  runSingleCompose(intent, vm_.selectedActionOption.get());
}

void VoiceHUD::runSingleCompose(const std::string& text, const std::optional<std::string>& angle) {
  const std::string intent = text::trimmedWhitespaceAndNewlines(text);
  if (intent.empty()) return;
  const ReplyContext context = replyContext();
  vm_.isWorking.set(true);
  dependencies_.ai.composeWithContext(
      intent, context.text, context.appHint, angle, forThisSession([](VoiceHUD& hud, AIOutcome<std::string> reply) {
        VoiceVM& vm = hud.vm_;
        if (reply.failed()) {
          hud.dependencies_.log.log("📄 compose failed: " + reply.error().description());
          vm.isWorking.set(false);
          vm.hadError.set(true);
          return;
        }
        vm.alternatives.set({std::move(reply).value()});
        vm.altLabels.set({});
        vm.selectedIndex.set(0);
        vm.isWorking.set(false);
        if (vm.autoInsert.get()) hud.insertSelected();
      }));
}
}  // namespace quillet::dictate
