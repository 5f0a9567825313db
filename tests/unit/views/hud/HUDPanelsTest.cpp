// The settings, history and account views of the HUD acting on the stores behind them.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include "quillet-dictate/shell/SettingsKeys.h"
#include "quillet-dictate/views/hud/HUDSettingsView.h"
#include "tests/unit/views/hud/HUDViewHarness.h"

namespace quillet::dictate::test {
namespace {

// An access token whose payload names ada@example.com.
constexpr const char* kAdaToken = "eyJhbGciOiJIUzI1NiJ9.eyJlbWFpbCI6ImFkYUBleGFtcGxlLmNvbSJ9.signature";

// The history row a screen reader announces by the entry's text.
QWidget* historyRow(HUDHarness& hud, const QString& text) { return shown(&hud.view, "History entry: " + text); }

std::vector<std::string> historyTexts(const VoiceHistoryStore& history) {
  std::vector<std::string> texts;
  for (const auto& item : history.items.get()) texts.push_back(item.text);
  return texts;
}

TEST(HUDPanelsTest, HistoryEntriesAreInsertedCopiedAndRemovedThroughTheirRows) {
  HUDHarness hud;
  hud.history.add("First note", std::string("original"));
  hud.history.add("Second note", std::string("ai · auto"));
  hud.vm.showHistory.set(true);
  settle();
  const auto items = hud.history.items.get();
  ASSERT_EQ(items.size(), 2U);

  QWidget* second = historyRow(hud, "Second note");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(shown<QLabel>(second, "Second note"), nullptr);
  bool showsMode = false;
  for (auto* label : widgetsOf<QLabel>(second)) showsMode |= label->text().endsWith("AI · Auto");
  EXPECT_TRUE(showsMode) << "the mode reads as the rewrite's label";

  shown<QAbstractButton>(second, "Insert")->click();
  EXPECT_EQ(hud.reported, std::vector<std::string>{"insertHistory " + items[0].id});
  EXPECT_EQ(historyTexts(hud.history), (std::vector<std::string>{"Second note", "First note"})) << "insert keeps it";

  shown<QAbstractButton>(historyRow(hud, "First note"), "Copy")->click();
  EXPECT_EQ(hud.copied, std::vector<std::string>{"First note"});
  EXPECT_EQ(historyTexts(hud.history).size(), 2U) << "copy keeps it";

  shown<QAbstractButton>(second, "Remove")->click();
  settle();
  EXPECT_EQ(historyTexts(hud.history), std::vector<std::string>{"First note"});
  EXPECT_TRUE(shownNamed(&hud.view, "Second note").empty());
  EXPECT_NE(historyRow(hud, "First note"), nullptr);
}

// The rows are filled again rather than built anew: a row's buttons must act on the entry it shows now.
TEST(HUDPanelsTest, RowsAreReusedNewestFirstAndTheirButtonsActOnTheEntryTheyShow) {
  HUDHarness hud;
  hud.history.add("Older note", std::string("original"));
  hud.history.add("Newer note", std::nullopt);
  hud.vm.showHistory.set(true);
  settle();
  QWidget* top = historyRow(hud, "Newer note");
  QWidget* bottom = historyRow(hud, "Older note");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_LT(top->y(), bottom->y()) << "newest first";

  // A removal and a new entry leave the same two rows, showing the list as it now is.
  shown<QAbstractButton>(top, "Remove")->click();
  settle();
  EXPECT_TRUE(shownNamed(&hud.view, "History entry: Newer note").empty());
  EXPECT_EQ(historyRow(hud, "Older note"), top) << "the top row now shows the only entry";
  hud.history.add("Newest note", std::string("ai · auto"));
  settle();
  EXPECT_EQ(historyRow(hud, "Newest note"), top);
  EXPECT_EQ(historyRow(hud, "Older note"), bottom);
  bool showsMode = false;
  for (auto* label : widgetsOf<QLabel>(top)) showsMode |= label->text().endsWith("AI · Auto");
  EXPECT_TRUE(showsMode) << "the refilled row shows its new entry's mode";

  const auto items = hud.history.items.get();
  ASSERT_EQ(items.size(), 2U);
  shown<QAbstractButton>(top, "Insert")->click();
  EXPECT_EQ(hud.reported, std::vector<std::string>{"insertHistory " + items[0].id});
  shown<QAbstractButton>(bottom, "Copy")->click();
  EXPECT_EQ(hud.copied, std::vector<std::string>{"Older note"});
}

TEST(HUDPanelsTest, ClearingTheHistoryAsksOnceMore) {
  HUDHarness hud;
  hud.history.add("Keep me?", std::nullopt);
  hud.vm.showHistory.set(true);
  auto* clear = shown<QAbstractButton>(&hud.view, "Clear history");
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_EQ(historyTexts(hud.history).size(), 1U) << "one click only asks";
  auto* confirm = shown<QAbstractButton>(&hud.view, "Confirm clear history");
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  settle();
  EXPECT_TRUE(hud.history.items.get().empty());
  EXPECT_TRUE(hud.store.dataValue(VoiceHistoryStore::kKey).has_value()) << "the cleared list is saved";
  EXPECT_FALSE(shown<QAbstractButton>(&hud.view, "Clear history")->isEnabled());

  // Leaving the panel disarms a pending clear.
  hud.history.add("New note", std::nullopt);
  shown<QAbstractButton>(&hud.view, "Clear history")->click();
  hud.vm.showHistory.set(false);
  hud.vm.showHistory.set(true);
  EXPECT_NE(shown<QAbstractButton>(&hud.view, "Clear history"), nullptr);
}

TEST(HUDPanelsTest, SettingsControlsWriteTheSettingsStore) {
  struct Case {
    const char* control;
    std::function<bool(HUDHarness&)> changed;
    bool checkedAfter;
  };
  const Case cases[] = {
      {"Auto-insert drafts",
       [](HUDHarness& hud) { return !hud.settings.voiceAutoInsert.get() && !hud.vm.autoInsert.get(); }, false},
      {"Smart mode", [](HUDHarness& hud) { return hud.settings.voiceSmartMode.get() && hud.vm.smartMode.get(); }, true},
      {"Show capsule automatically", [](HUDHarness& hud) { return hud.settings.showCapsuleAutomatically.get(); }, true},
      {"Check grammar", [](HUDHarness& hud) { return !hud.settings.grammarEnabled.get(); }, false},
      {"Check after: 2 s", [](HUDHarness& hud) { return hud.settings.checkTrigger.get() == CheckTrigger::onPause2s; },
       true},
      {"Writing style: Casual", [](HUDHarness& hud) { return hud.settings.writingStyle.get() == WritingStyle::casual; },
       true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.control);
    HUDHarness hud;
    hud.vm.showSettings.set(true);
    ASSERT_FALSE(testCase.changed(hud));
    auto* control = shown<QAbstractButton>(&hud.view, QString::fromUtf8(testCase.control));
    ASSERT_NE(control, nullptr);
    control->click();
    EXPECT_TRUE(testCase.changed(hud));
    EXPECT_EQ(control->isChecked(), testCase.checkedAfter) << "the control shows the stored value";
  }
}

TEST(HUDPanelsTest, SettingsShowTheStoredValues) {
  HUDHarness hud;
  hud.vm.showSettings.set(true);
  hud.settings.writingStyle.set(WritingStyle::concise);
  hud.settings.showCapsuleAutomatically.set(true);
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Writing style: Concise")->isChecked());
  EXPECT_FALSE(shown<QAbstractButton>(&hud.view, "Writing style: Original voice")->isChecked());
  EXPECT_NE(shown<QLabel>(&hud.view, "Fix errors + tighten wordy sentences. Say more with less."), nullptr);
  EXPECT_TRUE(shown<QAbstractButton>(&hud.view, "Show capsule automatically")->isChecked());
}

TEST(HUDPanelsTest, TheSettingsNeverWriteTheHostsDefaultRewriteOrTemplate) {
  HUDHarness hud;
  hud.vm.showSettings.set(true);
  auto* settingsPage = onlyWidgetOf<HUDSettingsView>(&hud.view);
  ASSERT_NE(settingsPage, nullptr);
  for (auto* control : widgetsOf<QAbstractButton>(settingsPage)) {
    if (control->isVisible() && control->isEnabled()) control->click();
  }
  EXPECT_TRUE(hud.store.stringValue(settings_key::kWritingStyle).has_value()) << "the walk reached the chips";
  EXPECT_FALSE(hud.store.stringValue(settings_key::kVoiceDefaultMode).has_value());
  EXPECT_FALSE(hud.store.stringValue(settings_key::kVoiceAIPromptTemplate).has_value());
}

TEST(HUDPanelsTest, TheAccountFormSignsInAndTheSignedInRowSignsOut) {
  HUDHarness hud(true);
  hud.vm.showSettings.set(true);
  EXPECT_TRUE(shownNamed(&hud.view, "Sign out").empty());
  EXPECT_NE(shown<QLabel>(&hud.view, "Create Vessio account"), nullptr);
  shown<QAbstractButton>(&hud.view, "Sign in")->click();
  EXPECT_NE(shown<QLabel>(&hud.view, "Sign in to Vessio"), nullptr);
  EXPECT_NE(shown<QLabel>(&hud.view, "New to Vessio?"), nullptr);
  EXPECT_NE(shown<QAbstractButton>(&hud.view, "Sign up"), nullptr);

  auto* submit = shown<QAbstractButton>(&hud.view, "Sign in");
  ASSERT_NE(submit, nullptr);
  EXPECT_FALSE(submit->isEnabled());
  QTest::keyClicks(shown<QLineEdit>(&hud.view, "Email"), "ada@example.com");
  auto* password = shown<QLineEdit>(&hud.view, "Password");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  QTest::keyClicks(password, "1234567");
  EXPECT_FALSE(submit->isEnabled()) << "seven characters are too few";
  QTest::keyClicks(password, "8");
  ASSERT_TRUE(submit->isEnabled());

  // A refused sign-in shows the form's sentence and frees the form again.
  submit->click();
  ASSERT_EQ(hud.http.requests.size(), 1U);
  EXPECT_NE(hud.http.requests[0].url.find("grant_type=password"), std::string::npos);
  EXPECT_FALSE(submit->isEnabled()) << "busy while the request is in flight";
  hud.http.answer(400, R"({"error_description":"Invalid login credentials"})");
  EXPECT_NE(shown<QLabel>(&hud.view, "Account error"), nullptr);
  EXPECT_EQ(shown<QLabel>(&hud.view, "Account error")->text(), "Email or password doesn't match. Try again.");
  EXPECT_TRUE(submit->isEnabled());

  // Return in the password field submits too; success replaces the form by the signed-in row.
  QTest::keyClick(password, Qt::Key_Return);
  ASSERT_EQ(hud.http.requests.size(), 2U);
  hud.http.answer(200, std::string(R"({"access_token":")") + kAdaToken + R"(","refresh_token":"refresh"})");
  EXPECT_EQ(hud.settings.supabaseAccessToken.get(), kAdaToken);
  EXPECT_NE(shown<QLabel>(&hud.view, "ada@example.com"), nullptr);
  EXPECT_TRUE(shownNamed(&hud.view, "Email").empty());

  shown<QAbstractButton>(&hud.view, "Sign out")->click();
  EXPECT_EQ(hud.settings.supabaseAccessToken.get(), "");
  EXPECT_EQ(hud.settings.supabaseRefreshToken.get(), "");
  EXPECT_NE(shown<QLineEdit>(&hud.view, "Email"), nullptr);
}

TEST(HUDPanelsTest, WithoutAnAccountCardTheSignedOutSettingsOfferNoForm) {
  HUDHarness hud;
  hud.vm.showSettings.set(true);
  EXPECT_TRUE(shownNamed(&hud.view, "Email").empty());
  hud.settings.supabaseAccessToken.set("not.a-jwt");
  EXPECT_NE(shown<QLabel>(&hud.view, "Signed in"), nullptr);
  bool signedOut = false;
  hud.view.signOut = [&signedOut] { signedOut = true; };
  shown<QAbstractButton>(&hud.view, "Sign out")->click();
  EXPECT_TRUE(signedOut) << "the host's sign-out replaces the default";
}

}  // namespace
}  // namespace quillet::dictate::test
