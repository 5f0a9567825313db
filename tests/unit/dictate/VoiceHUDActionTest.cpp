// The action tab's reply from what is on screen, on virtual time against a loopback stand-in for the backend: a typed
// or spoken intent is planned, a picked direction composed, and the reply goes into the field that had the focus
// when the HUD opened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "tests/unit/dictate/VoiceHUDDesk.h"

namespace quillet::dictate {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kVoiceCleanupPath = backend::path::kVoiceCleanup;

class VoiceHUDActionTest : public test::VoiceHUDDesk {
 protected:
  VoiceHUDActionTest() {
    page = PageContext{"Can we meet on Friday?", "org.example.Mail", PageContext::AppHint::mail, false};
    server.on("POST", kVoiceCleanupPath, [this](const httplib::Request& request, httplib::Response& response) {
      const auto body = nlohmann::json::parse(request.body);
      const bool plan = body.value("mode", "") == "plan";
      // A held reply waits until the test lets it go.
      if (!plan && holdReplies) replyReleased.wait_for(std::chrono::seconds(10));
      const int status = plan ? planStatus : composeStatus;
      std::string text = plan ? planText : "Friday works for me" + (body.contains("angle") ? " (" +
                                                                        body["angle"].get<std::string>() + ")" : "");
      response.status = status;
      response.set_content(status == 200 ? nlohmann::json{{"cleaned", text}}.dump() : R"({"error":"busy"})",
                           "application/json");
    });
  }

  // The voice-cleanup requests so far, as JSON.
  [[nodiscard]] std::vector<nlohmann::json> bodies(const std::string& mode) const {
    std::vector<nlohmann::json> found;
    for (const auto& request : requestsTo(kVoiceCleanupPath)) {
      auto body = nlohmann::json::parse(request.body);
      if (body.value("mode", "") == mode) found.push_back(std::move(body));
    }
    return found;
  }

  // Waits until neither a plan nor a reply is under way.
  bool settleFlow() {
    return loop.runUntil([this] { return !hud->vm().isPlanning.get() && !hud->vm().isWorking.get(); });
  }

  std::string planText = "reading: They propose Friday\noption: Accept | short and warm\noption: Decline";
  int planStatus = 200;
  int composeStatus = 200;
  bool holdReplies = false;
  std::promise<void> releaseReplies;
  std::shared_future<void> replyReleased = releaseReplies.get_future().share();
};

TEST_F(VoiceHUDActionTest, ATypedIntentIsPlannedAPickedDirectionComposedAndTheReplyTypedIntoTheFirstField) {
  hud->openHUDWithoutRecording(HUDTab::action, false, false);
  // The user clicks into another field before asking: the reply still belongs to the field of the start.
  accessibility.focus(secondField);
  currentTarget = InsertionTarget::field(secondField);

  hud->vm().onSubmitTypedIntent("  say friday works \n");
  EXPECT_TRUE(hud->vm().isPlanning.get());
  EXPECT_TRUE(hud->vm().composeMode.get());
  EXPECT_THAT(captured.messages(), Contains("📄 typed-intent context snap: mail 22 chars"));
  EXPECT_THAT(captured.messages(), Contains("🧭 plan: appHint=mail ctxChars=22 intent=16"));
  EXPECT_EQ(hud->vm().intentText.get(), "say friday works");
  ASSERT_TRUE(settleFlow());
  ASSERT_TRUE(hud->vm().actionPlan.get().has_value());
  EXPECT_EQ(hud->vm().actionPlan.get()->reading, "They propose Friday");
  EXPECT_EQ(hud->vm().actionPlan.get()->options.size(), 2u);
  EXPECT_THAT(bodies("plan"), ElementsAre(nlohmann::json{{"text", "say friday works"},
                                                         {"mode", "plan"},
                                                         {"context", "Can we meet on Friday?"},
                                                         {"appHint", "mail"}}));

  hud->vm().onPickActionOption("Accept");
  EXPECT_FALSE(hud->vm().actionPlan.get().has_value()) << "the plan card goes at once";
  EXPECT_TRUE(hud->vm().isWorking.get());
  EXPECT_EQ(hud->vm().selectedActionOption.get(), "Accept");
  ASSERT_TRUE(loop.runUntil([this] { return fieldText(firstField) != "Note: "; }));
  EXPECT_EQ(fieldText(firstField), "Note: Friday works for me (Accept) ");
  EXPECT_EQ(fieldText(secondField), "");
  ASSERT_EQ(bodies("compose").size(), 1u);
  EXPECT_EQ(bodies("compose")[0]["angle"], "Accept");
  EXPECT_THAT(historyTexts(), ElementsAre("Friday works for me (Accept) | original"));
  EXPECT_EQ(contextCaptures, 1) << "the page was read once, when the intent came";
}

TEST_F(VoiceHUDActionTest, WithoutDirectionsTheReplyIsComposedAtOnceAndRegenerateKeepsThePickedOne) {
  settings.voiceAutoInsert.set(false);
  hud->openHUDWithoutRecording(HUDTab::action, false, false);
  hud->vm().onTabChange(HUDTab::action);
  hud->vm().onSubmitTypedIntent("   ");
  EXPECT_FALSE(hud->vm().isPlanning.get()) << "blanks do nothing";

  // A plan without options, then a failed one: both go straight to writing the reply, without a direction.
  planText = "I would just say yes.";
  hud->vm().onSubmitTypedIntent("say yes");
  ASSERT_TRUE(settleFlow());
  EXPECT_THAT(captured.messages(), Contains("🧭 plan returned empty — falling back to direct compose"));
  EXPECT_THAT(hud->vm().alternatives.get(), ElementsAre("Friday works for me"));
  EXPECT_FALSE(hud->vm().actionPlan.get().has_value());
  planStatus = 500;
  hud->vm().onSubmitTypedIntent("say yes again");
  ASSERT_TRUE(settleFlow());
  EXPECT_THAT(captured.messages(), Contains(HasSubstr("🧭 plan failed: HTTP 500")));
  EXPECT_THAT(hud->vm().alternatives.get(), ElementsAre("Friday works for me"));
  EXPECT_FALSE(bodies("compose").back().contains("angle"));

  // Regenerate before any pick recomposes without a direction, after a pick with the same one.
  const std::size_t composes = bodies("compose").size();
  hud->vm().onRegenerateComposed();
  ASSERT_TRUE(settleFlow());
  EXPECT_EQ(bodies("compose").size(), composes + 1);
  EXPECT_FALSE(bodies("compose").back().contains("angle"));
  planStatus = 200;
  planText = "option: Decline";
  hud->vm().onSubmitTypedIntent("say no");
  ASSERT_TRUE(settleFlow());
  hud->vm().onPickActionOption(" Decline ");
  ASSERT_TRUE(settleFlow());
  hud->vm().onRegenerateComposed();
  ASSERT_TRUE(settleFlow());
  EXPECT_EQ(bodies("compose").back()["angle"], "Decline");
  EXPECT_EQ(bodies("compose").back()["text"], "say no");
  EXPECT_THAT(hud->vm().alternatives.get(), ElementsAre("Friday works for me (Decline)"));
  EXPECT_EQ(fieldText(firstField), "Note: ") << "without auto-insert the reply waits";

  // A failed reply keeps the intent for another try.
  composeStatus = 500;
  hud->vm().onRegenerateComposed();
  ASSERT_TRUE(settleFlow());
  EXPECT_TRUE(hud->vm().hadError.get());
  EXPECT_EQ(hud->vm().intentText.get(), "say no");
  EXPECT_THAT(captured.messages(), Contains(HasSubstr("📄 compose failed: HTTP 500")));
}

TEST_F(VoiceHUDActionTest, ASpokenIntentIsPlannedAgainstThePageSeenWhenTheTabOpened) {
  settings.voiceAutoInsert.set(false);
  hud->openHUDWithoutRecording(HUDTab::action, false, false);
  hud->vm().onTabChange(HUDTab::action);
  page.text = "A later page";
  hud->toggle();
  loop.runPending();
  EXPECT_THAT(captured.messages(), Contains("📄 in-tab voice context snap: mail 22 chars"));
  EXPECT_THAT(captured.messages(), Contains("🎯 startContextVoiceCapture: preserving existing insertion target"));
  EXPECT_TRUE(hud->vm().isRecording.get());
  speak(1.5);
  keyMonitor.press(VoiceHUD::Key::returnKey);
  loop.runPending();
  answerChunk(pendingChunks.size() - 1, "tell them friday works");
  ASSERT_TRUE(loop.runUntil([this] { return hud->vm().actionPlan.get().has_value(); }));
  EXPECT_EQ(hud->vm().intentText.get(), "Tell them friday works");
  EXPECT_EQ(bodies("plan").back()["context"], "Can we meet on Friday?");
  EXPECT_EQ(fieldText(firstField), "Note: ");
}

TEST_F(VoiceHUDActionTest, AReplyThatArrivesAfterTheHUDWasDismissedIsNotTyped) {
  hud->openHUDWithoutRecording(HUDTab::action, false, false);
  planText = "nothing to choose";
  holdReplies = true;
  hud->vm().onSubmitTypedIntent("say yes");
  ASSERT_TRUE(loop.runUntil([this] { return hud->vm().isWorking.get(); }));
  hud->dismissHUD();
  releaseReplies.set_value();
  ASSERT_TRUE(loop.runUntil([this] { return !bodies("compose").empty(); }));
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(fieldText(firstField), "Note: ");
  EXPECT_EQ(fieldText(secondField), "");
}

}  // namespace
}  // namespace quillet::dictate
