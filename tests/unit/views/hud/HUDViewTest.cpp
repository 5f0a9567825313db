// The HUD's content driven as a user and a screen reader would: controls are found by their accessible names.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/ActionTabView.h"
#include "quillet-dictate/views/hud/HUDHeader.h"
#include "quillet-dictate/views/hud/HUDSettingsView.h"
#include "quillet-dictate/views/hud/HistoryView.h"
#include "quillet-dictate/views/hud/SpeakTabView.h"
#include "quillet-dictate/views/hud/WritingTabView.h"
#include "tests/unit/views/hud/HUDViewHarness.h"

namespace quillet::dictate::test {
namespace {

const GrammarError kTypo{"ISSUE-1", "teh", "the", "spelling", "A common typo."};

void showSpeakResult(VoiceVM& vm) {
  vm.activeTab.set(HUDTab::speak);
  vm.alternatives.set({"hello there", "Hello there."});
  vm.altLabels.set({"Pro"});
  vm.selectedIndex.set(1);
}

void showWriting(VoiceVM& vm) {
  vm.activeTab.set(HUDTab::writing);
  vm.writingText.set("I seen teh cat");
  vm.writingIssues.set({kTypo});
}

void showActionTab(VoiceVM& vm) { vm.activeTab.set(HUDTab::action); }

void showPlan(VoiceVM& vm) {
  showActionTab(vm);
  vm.actionPlan.set(ActionPlan{"They ask whether Friday works.", {{"Accept", "Friday is free"}, {"Decline", ""}}});
}

void showReply(VoiceVM& vm) {
  showActionTab(vm);
  vm.alternatives.set({"Sure, Friday works."});
}

TEST(HUDViewTest, EachControlReportsItsActionToTheModel) {
  struct Case {
    const char* name;
    std::function<void(VoiceVM&)> prepare;
    std::string expected;
  };
  const Case cases[] = {
      {"Start dictation", [](VoiceVM& vm) { vm.activeTab.set(HUDTab::speak); }, "startSpeak"},
      {"Stop recording", [](VoiceVM& vm) { vm.isRecording.set(true); }, "stop"},
      {"Insert", showSpeakResult, "insert"},
      {"Copy", showSpeakResult, "copy"},
      {"Rewrite: Concise", showSpeakResult, "cleanup concise"},
      {"Rewrite: Pro", showSpeakResult, "cleanup professional"},
      {"AI · Refactor", showSpeakResult, "aiTemplate refactor"},
      {"Generate", showSpeakResult, "generate"},
      {"Speak instruction", [](VoiceVM& vm) { vm.showPromptField.set(true); }, "customPromptMic"},
      {"Apply instruction",
       [](VoiceVM& vm) {
         vm.showPromptField.set(true);
         vm.customPrompt.set("make it shorter");
       },
       "customPrompt make it shorter"},
      {"Close", [](VoiceVM&) {}, "dismiss"},
      {"Action", [](VoiceVM&) {}, "tabChange Action"},
      {"Writing", [](VoiceVM&) {}, "tabChange Writing"},
      {"Fix: teh → the", showWriting, "writingFix ISSUE-1"},
      {"Fix all", showWriting, "writingFixAll"},
      {"Style: Professional", showWriting, "writingApplyStyle professional"},
      {"Regenerate style", showWriting, "writingRegenerate"},
      {"Insert writing", showWriting, "writingInsert"},
      {"Check again", showWriting, "writingCheck"},
      {"Start Now", showActionTab, "startContextVoice"},
      {"Generate reply",
       [](VoiceVM& vm) {
         showActionTab(vm);
         vm.contextInputMode.set(ContextInputMode::write);
         vm.typedIntent.set("say yes for Friday");
       },
       "submitTypedIntent say yes for Friday"},
      {"Decline", showPlan, "pickActionOption Decline"},
      {"Accept", showPlan, "pickActionOption Accept"},
      {"Regenerate reply", showReply, "regenerateComposed"},
      {"Insert reply", showReply, "insert"},
      {"Copy reply", showReply, "copy"},
      {"Stop recording",
       [](VoiceVM& vm) {
         showActionTab(vm);
         vm.isRecording.set(true);
       },
       "stop"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    HUDHarness hud;
    testCase.prepare(hud.vm);
    hud.reported.clear();
    auto* button = shown<QAbstractButton>(&hud.view, QString::fromUtf8(testCase.name));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << "a button must leave Return and the arrows to the HUD";
    button->click();
    EXPECT_EQ(hud.reported, std::vector<std::string>{testCase.expected});
  }
}

TEST(HUDViewTest, TypedTextReachesTheModelAndReturnSubmitsIt) {
  HUDHarness hud;
  showActionTab(hud.vm);
  hud.vm.contextInputMode.set(ContextInputMode::write);
  auto* intent = shown<QLineEdit>(&hud.view, "Intent");
  ASSERT_NE(intent, nullptr);
  EXPECT_EQ(intent->placeholderText(), "Type what you want to say…");
  QTest::keyClicks(intent, "reply yes");
  EXPECT_EQ(hud.vm.typedIntent.get(), "reply yes");
  QTest::keyClick(intent, Qt::Key_Return);
  EXPECT_EQ(hud.reported, std::vector<std::string>{"submitTypedIntent reply yes"});

  showSpeakResult(hud.vm);
  hud.vm.showPromptField.set(true);
  hud.reported.clear();
  auto* instruction = shown<QLineEdit>(&hud.view, "Custom instruction");
  ASSERT_NE(instruction, nullptr);
  QTest::keyClicks(instruction, "warmer");
  EXPECT_EQ(hud.vm.customPrompt.get(), "warmer");
  QTest::keyClick(instruction, Qt::Key_Return);
  EXPECT_EQ(hud.reported, std::vector<std::string>{"customPrompt warmer"});

  showWriting(hud.vm);
  auto* box = shown<QPlainTextEdit>(&hud.view, "Writing text");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->toPlainText(), "I seen teh cat");
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, ".");
  EXPECT_EQ(hud.vm.writingText.get(), "I seen teh cat.");
  hud.vm.writingText.set("Rewritten by the model");
  EXPECT_EQ(box->toPlainText(), "Rewritten by the model");
}

TEST(HUDViewTest, TheSpeakTabShowsTheLiveTextErrorsVersionsAndRecordingState) {
  HUDHarness hud;
  auto* transcript = shown<QLabel>(&hud.view, "Transcript");
  ASSERT_NE(transcript, nullptr);
  const QString primary = design::css(design::colour::textPrimary);
  const QString danger = design::css(design::colour::danger);

  hud.vm.isRecording.set(true);
  hud.vm.liveText.set("Listening…");
  EXPECT_EQ(transcript->text(), "Listening…");
  EXPECT_TRUE(transcript->styleSheet().contains(primary));
  EXPECT_NE(shown<QAbstractButton>(&hud.view, "Stop recording"), nullptr);
  EXPECT_TRUE(shownNamed<QAbstractButton>(&hud.view, "Start dictation").empty());
  EXPECT_FALSE(shown<QAbstractButton>(&hud.view, "Insert")->isEnabled()) << "nothing to insert while recording";

  hud.vm.isRecording.set(false);
  hud.vm.hadError.set(true);
  hud.vm.liveText.set("Cleanup failed: timed out");
  EXPECT_EQ(transcript->text(), "Cleanup failed: timed out");
  EXPECT_TRUE(transcript->styleSheet().contains(danger)) << transcript->styleSheet().toStdString();
  EXPECT_NE(shown<QAbstractButton>(&hud.view, "Start dictation"), nullptr);
  EXPECT_TRUE(shownNamed<QAbstractButton>(&hud.view, "Stop recording").empty());

  hud.vm.hadError.set(false);
  hud.vm.alternatives.set({"first", "second", "third"});
  hud.vm.altLabels.set({"Pro", "AI · Auto"});
  hud.vm.selectedIndex.set(2);
  hud.vm.liveText.set("third");
  const char* versions[] = {"Version: Original", "Version: Pro", "Version: AI · Auto"};
  for (int index = 0; index < 3; ++index) {
    auto* chip = shown<QAbstractButton>(&hud.view, QString::fromUtf8(versions[index]));
    ASSERT_NE(chip, nullptr) << versions[index];
    EXPECT_EQ(chip->isChecked(), index == 2) << versions[index];
  }
  EXPECT_EQ(transcript->text(), "third");
  EXPECT_TRUE(transcript->styleSheet().contains(primary));
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Insert")->isEnabled());

  shown<QAbstractButton>(&hud.view, "Version: Pro")->click();
  settle();
  EXPECT_EQ(hud.vm.selectedIndex.get(), 1);
  EXPECT_EQ(transcript->text(), "second");
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Version: Pro")->isChecked());
  EXPECT_FALSE(shown<QAbstractButton>(&hud.view, "Version: AI · Auto")->isChecked());

  hud.vm.alternatives.set({"only"});
  hud.vm.altLabels.set({});
  EXPECT_TRUE(shownNamed<QAbstractButton>(&hud.view, "Version: Original").empty()) << "one version needs no choice";
}

TEST(HUDViewTest, TheCurrentRewriteIsMarkedAndTheSwitchesFollowTheModel) {
  HUDHarness hud;
  hud.vm.currentMode.set(CleanupMode::casual);
  hud.vm.isUsingAIPrompt.set(false);
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Rewrite: Casual")->isChecked());
  EXPECT_FALSE(shown<QAbstractButton>(&hud.view, "AI · Auto")->isChecked());

  shown<QAbstractButton>(&hud.view, "AI · Fix")->click();
  EXPECT_TRUE(hud.vm.isUsingAIPrompt.get());
  EXPECT_EQ(hud.vm.currentAITemplate.get(), AIPromptTemplate::fix);
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "AI · Fix")->isChecked());
  EXPECT_FALSE(shown<QAbstractButton>(&hud.view, "Rewrite: Casual")->isChecked());

  // Custom needs an instruction: its chip opens the field instead of rewriting without one.
  hud.reported.clear();
  shown<QAbstractButton>(&hud.view, "Rewrite: Custom")->click();
  EXPECT_TRUE(hud.reported.empty());
  EXPECT_TRUE(hud.vm.showPromptField.get());
  EXPECT_EQ(hud.vm.currentMode.get(), CleanupMode::custom);
  EXPECT_NE(shown<QLineEdit>(&hud.view, "Custom instruction"), nullptr);
  shown<QAbstractButton>(&hud.view, "Close instruction")->click();
  EXPECT_FALSE(hud.vm.showPromptField.get());

  hud.vm.isRecordingCustomPrompt.set(true);
  hud.vm.showPromptField.set(true);
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Speak instruction")->isChecked());

  auto* autoInsert = shown<QAbstractButton>(&hud.view, "Auto-insert");
  EXPECT_TRUE(autoInsert->isChecked());
  autoInsert->click();
  EXPECT_FALSE(hud.vm.autoInsert.get());
  EXPECT_FALSE(hud.settings.voiceAutoInsert.get());
  hud.vm.smartMode.set(true);
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Smart mode")->isChecked());
}

TEST(HUDViewTest, TheActionTabShowsTheFirstStateThatHolds) {
  struct Case {
    const char* description;
    std::function<void(VoiceVM&)> prepare;
    ActionTabView::State state;
    const char* shownText;
  };
  const Case cases[] = {
      {"idle", [](VoiceVM&) {}, ActionTabView::State::idle, "Start Now"},
      {"recording beats everything",
       [](VoiceVM& vm) {
         vm.isRecording.set(true);
         vm.isPlanning.set(true);
       },
       ActionTabView::State::recording, "Stop recording"},
      {"planning", [](VoiceVM& vm) { vm.isPlanning.set(true); }, ActionTabView::State::planning, "Thinking…"},
      {"plan", showPlan, ActionTabView::State::plan, "What should I do?"},
      {"a plan with a reply shows the reply",
       [](VoiceVM& vm) {
         showPlan(vm);
         vm.alternatives.set({"Sure."});
       },
       ActionTabView::State::reply, "Start over"},
      {"writing", [](VoiceVM& vm) { vm.isWorking.set(true); }, ActionTabView::State::writing, "Writing your reply…"},
      {"microphone off",
       [](VoiceVM& vm) {
         vm.micDenied.set(true);
         vm.liveText.set("Microphone access is off.");
       },
       ActionTabView::State::microphoneOff, "Microphone is off"},
      {"typed intent", [](VoiceVM& vm) { vm.contextInputMode.set(ContextInputMode::write); },
       ActionTabView::State::idle, "Intent"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.description);
    HUDHarness hud;
    showActionTab(hud.vm);
    testCase.prepare(hud.vm);
    auto* tab = onlyWidgetOf<ActionTabView>(&hud.view);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->state(), testCase.state);
    EXPECT_NE(shown(&hud.view, QString::fromUtf8(testCase.shownText)), nullptr);
  }
}

TEST(HUDViewTest, PlanOptionsShowTheirReasonsAndStartOverForgetsTheReplyButNotThePage) {
  HUDHarness hud;
  showPlan(hud.vm);
  hud.vm.pageContext.set(PageContext{"Can we meet Friday?", "org.mail", PageContext::AppHint::mail, false});
  auto* accept = shown<QAbstractButton>(&hud.view, "Accept");
  auto* decline = shown<QAbstractButton>(&hud.view, "Decline");
  ASSERT_NE(accept, nullptr);
  ASSERT_NE(decline, nullptr);
  EXPECT_EQ(accept->toolTip(), "Friday is free");
  EXPECT_NE(shown<QLabel>(accept, "Friday is free"), nullptr);
  EXPECT_EQ(decline->toolTip(), "Commit to this direction and draft a reply");
  EXPECT_NE(shown<QLabel>(&hud.view, "They ask whether Friday works."), nullptr);
  EXPECT_NE(shown<QLabel>(&hud.view, "Mail · 19 characters read"), nullptr);

  // Picking removes the card in the model; the button handling the click must survive its own removal.
  hud.vm.onPickActionOption = [&hud](const std::string& label) {
    hud.vm.selectedActionOption.set(label);
    hud.vm.actionPlan.set(std::nullopt);
    hud.vm.isWorking.set(true);
  };
  accept->click();
  settle();
  EXPECT_NE(shown<QLabel>(&hud.view, "Writing your reply…"), nullptr);

  hud.vm.isWorking.set(false);
  hud.vm.alternatives.set({"Friday works, see you then."});
  hud.vm.intentText.set("accept");
  EXPECT_NE(shown<QLabel>(&hud.view, "Reply"), nullptr);
  EXPECT_EQ(shown<QLabel>(&hud.view, "Reply")->text(), "Friday works, see you then.");
  shown<QAbstractButton>(&hud.view, "Start over")->click();
  EXPECT_TRUE(hud.vm.alternatives.get().empty());
  EXPECT_EQ(hud.vm.intentText.get(), "");
  EXPECT_FALSE(hud.vm.selectedActionOption.get().has_value());
  EXPECT_TRUE(hud.vm.pageContext.get().has_value()) << "the next intent is about the same page";
  EXPECT_NE(shown(&hud.view, "Start Now"), nullptr);
}

TEST(HUDViewTest, TheModelChoosesThePageAndTheWritingTabAsksForTextWhenItComesIntoView) {
  HUDHarness hud;
  auto* speak = onlyWidgetOf<SpeakTabView>(&hud.view);
  auto* writing = onlyWidgetOf<WritingTabView>(&hud.view);
  auto* settingsPage = onlyWidgetOf<HUDSettingsView>(&hud.view);
  auto* historyPage = onlyWidgetOf<HistoryView>(&hud.view);
  EXPECT_TRUE(speak->isVisible());
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Speak")->isChecked());

  hud.vm.activeTab.set(HUDTab::writing);
  EXPECT_TRUE(writing->isVisible());
  EXPECT_FALSE(speak->isVisible());
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Writing")->isChecked());
  EXPECT_FALSE(shown<QAbstractButton>(&hud.view, "Speak")->isChecked());
  hud.vm.activeTab.set(HUDTab::writing);
  EXPECT_EQ(hud.reported, std::vector<std::string>{"writingActivated"}) << "once per appearance";

  shown<QAbstractButton>(&hud.view, "Settings")->click();
  EXPECT_TRUE(hud.vm.showSettings.get());
  EXPECT_TRUE(settingsPage->isVisible());
  shown<QAbstractButton>(&hud.view, "History")->click();
  EXPECT_TRUE(hud.vm.showHistory.get());
  EXPECT_FALSE(hud.vm.showSettings.get());
  EXPECT_TRUE(historyPage->isVisible());
  shown<QAbstractButton>(&hud.view, "History")->click();
  EXPECT_FALSE(hud.vm.showHistory.get());
  EXPECT_TRUE(writing->isVisible());
  EXPECT_EQ(hud.reported, std::vector<std::string>{"writingActivated"}) << "the tab stayed current behind the panels";

  // A tab is the way back from a panel.
  hud.vm.showSettings.set(true);
  shown<QAbstractButton>(&hud.view, "Speak")->click();
  EXPECT_FALSE(hud.vm.showSettings.get());
  EXPECT_EQ(hud.reported.back(), "tabChange Speak");
}

TEST(HUDViewTest, DraggingTheHeaderReportsTheTranslationSinceThePressMeasuredDownwards) {
  HUDHarness hud;
  auto* header = onlyWidgetOf<HUDHeader>(&hud.view);
  ASSERT_NE(header, nullptr);
  const QPointF local(200, 20);
  const QPointF start(700, 300);
  const auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local + (global - start), local + (global - start), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(header, &event);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton);
  send(QEvent::MouseMove, start + QPointF(30, -20), Qt::LeftButton);
  send(QEvent::MouseMove, start + QPointF(45, 10), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, start + QPointF(45, 10), Qt::NoButton);
  EXPECT_EQ(hud.reported, (std::vector<std::string>{"headerDrag 30 -20", "headerDrag 45 10", "headerDragEnded"}));
}

TEST(HUDViewTest, EveryControlOfAFullHUDHasAnAccessibleName) {
  HUDHarness hud(true);
  hud.history.add("An earlier result", std::string("original"));
  hud.history.add("A rewrite", std::string("ai · auto"));
  showSpeakResult(hud.vm);
  hud.vm.showPromptField.set(true);
  hud.vm.writingText.set("I seen teh cat");
  hud.vm.writingIssues.set({kTypo});
  hud.vm.actionPlan.set(ActionPlan{"A reading", {{"Accept", "why"}, {"Decline", ""}}});
  std::size_t checked = 0;
  for (QWidget* widget : hud.view.findChildren<QWidget*>()) {
    const bool interactive = dynamic_cast<QAbstractButton*>(widget) != nullptr ||
                             dynamic_cast<QLineEdit*>(widget) != nullptr ||
                             dynamic_cast<QPlainTextEdit*>(widget) != nullptr;
    if (!interactive) continue;
    ++checked;
    EXPECT_FALSE(widget->accessibleName().trimmed().isEmpty())
        << widget->metaObject()->className() << " under " << widget->parentWidget()->accessibleName().toStdString();
  }
  EXPECT_GT(checked, 60U) << "the walk must reach the tabs, the panels, the lists and the account form";
}

}  // namespace
}  // namespace quillet::dictate::test
