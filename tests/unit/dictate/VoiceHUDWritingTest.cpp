// The writing tab on virtual time against a loopback stand-in for the backend: the focused field's text is pulled,
// checked, fixed and restyled, and put back in place of the field's text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/unit/dictate/VoiceHUDDesk.h"

namespace quillet::dictate {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using test::kCleanupPath;

const std::string kParagraph = "We shipped teh build on Friday and and it went well.";

class VoiceHUDWritingTest : public test::VoiceHUDDesk {
 protected:
  VoiceHUDWritingTest() {
    dictionary.misspell("teh", {"the"});
    accessibility.typeValue(firstField, kParagraph);
    server.on("POST", kCleanupPath, [this](const httplib::Request& request, httplib::Response& response) {
      const auto body = nlohmann::json::parse(request.body);
      sentTexts.push_back(body.value("text", ""));
      response.status = 200;
      response.set_content(nlohmann::json{{"cleaned", "We shipped the build on Friday; it went well."}}.dump(),
                           "application/json");
    });
  }

  void openWritingTab() {
    hud->openHUDWithoutRecording(HUDTab::writing, false, false);
    hud->vm().onTabChange(HUDTab::writing);
    loop.runPending();
  }

  bool styleDone() {
    return loop.runUntil([this] { return !hud->vm().writingStyleApplying.get(); });
  }

  std::vector<std::string> sentTexts;
};

TEST_F(VoiceHUDWritingTest, TheFieldsTextIsPulledCheckedAndFixedAndAnEditedBoxIsKept) {
  openWritingTab();
  EXPECT_EQ(hud->vm().writingText.get(), kParagraph);
  EXPECT_EQ(hud->vm().writingSource.get(), kParagraph);
  EXPECT_EQ(hud->vm().writingStyle.get(), WritingStylePreset::clean);
  EXPECT_THAT(captured.messages(), Contains("✍️ writing: pulled 52 chars from focused field"));
  EXPECT_THAT(captured.messages(), Contains("✍️ harper: 2 issues on 52 chars"));
  ASSERT_EQ(hud->vm().writingIssues.get().size(), 2u);
  EXPECT_EQ(hud->vm().writingHarperIssues.get().size(), 2u);

  // One fix, then all the rest; with auto-insert off the box alone changes.
  settings.voiceAutoInsert.set(false);
  const auto issues = hud->vm().writingIssues.get();
  const auto misspelling = *std::find_if(issues.begin(), issues.end(), [](const auto& issue) {
    return issue.original == "teh";
  });
  hud->vm().onWritingFix(misspelling);
  EXPECT_EQ(hud->vm().writingText.get(), "We shipped the build on Friday and and it went well.");
  EXPECT_EQ(hud->vm().writingIssues.get().size(), 1u);
  hud->vm().onWritingFixAll();
  EXPECT_TRUE(hud->vm().writingIssues.get().empty());
  EXPECT_EQ(hud->vm().writingText.get(), "We shipped the build on Friday and it went well.");
  EXPECT_EQ(fieldText(firstField), kParagraph) << "auto-insert off: the field is left alone";

  // Back on the tab with the box edited: nothing is pulled over it.
  hud->vm().writingText.set("my own words");
  hud->vm().onTabChange(HUDTab::speak);
  hud->vm().onTabChange(HUDTab::writing);
  EXPECT_EQ(hud->vm().writingText.get(), "my own words");
}

TEST_F(VoiceHUDWritingTest, FixAllWithAutoInsertPutsTheFixedTextInPlaceOfTheFieldsAndKeepsTheHUDOpen) {
  openWritingTab();
  hud->vm().onWritingFixAll();
  loop.advance(TextInsertion::keystrokeDelaySeconds);
  EXPECT_EQ(accessibility.attribute(firstField, platform::AXAttribute::selectedTextRange),
            platform::AXAttributeValue(platform::AXTextRange{0, 52}));
  EXPECT_THAT(pasted, ElementsAre("We shipped the build on Friday and it went well."));
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(historyTexts().empty()) << "nothing is added to the history";
}

TEST_F(VoiceHUDWritingTest, AStyleRewritesThePulledTextAndReplacesTheFieldsTextWithIt) {
  openWritingTab();
  hud->vm().onWritingApplyStyle(WritingStylePreset::concise);
  EXPECT_TRUE(hud->vm().writingStyleApplying.get());
  EXPECT_EQ(hud->vm().writingStyle.get(), WritingStylePreset::concise);
  ASSERT_TRUE(styleDone());
  EXPECT_EQ(hud->vm().writingText.get(), "We shipped the build on Friday; it went well.");
  EXPECT_EQ(nlohmann::json::parse(requestsTo(kCleanupPath).back().body)["text"], kParagraph);
  // The field's whole text is selected and the result pasted over it: the field holds the rewrite once.
  loop.advance(TextInsertion::keystrokeDelaySeconds);
  EXPECT_EQ(accessibility.attribute(firstField, platform::AXAttribute::selectedTextRange),
            platform::AXAttributeValue(platform::AXTextRange{0, 52}));
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted.back(), "We shipped the build on Friday; it went well.") << "no trailing space";
  EXPECT_TRUE(window.visible) << "the HUD stays open";

  // A second style starts from the pulled text again, not from the first style's result.
  hud->vm().onWritingApplyStyle(WritingStylePreset::casual);
  ASSERT_TRUE(styleDone());
  EXPECT_THAT(sentTexts, ElementsAre(kParagraph, kParagraph));
  // Regenerate with the original style rewrites in the clean one.
  hud->vm().writingStyle.set(WritingStylePreset::original);
  hud->vm().onWritingRegenerate();
  EXPECT_EQ(hud->vm().writingStyle.get(), WritingStylePreset::clean);
  ASSERT_TRUE(styleDone());
}

TEST_F(VoiceHUDWritingTest, InsertPutsTheBoxBackInPlaceOfTheFieldsTextKeepsItInTheHistoryAndCloses) {
  openWritingTab();
  hud->vm().writingText.set("  Shipped on Friday. \n");
  // The user moved on to another field meanwhile: the text goes back where it came from.
  accessibility.focus(secondField);
  currentTarget = InsertionTarget::field(secondField);
  hud->vm().onWritingInsert();
  loop.advance(TextInsertion::keystrokeDelaySeconds);
  EXPECT_EQ(accessibility.attribute(firstField, platform::AXAttribute::selectedTextRange),
            platform::AXAttributeValue(platform::AXTextRange{0, 52}));
  EXPECT_THAT(pasted, ElementsAre("Shipped on Friday."));
  EXPECT_THAT(historyTexts(), ElementsAre("Shipped on Friday. | writing"));
  loop.advance(VoiceHUD::kHUDFadeSeconds);
  EXPECT_FALSE(window.visible);
}

}  // namespace
}  // namespace quillet::dictate
