// The capsule's card as a user meets it: what it says in each mode, its buttons, and that its animations run only
// while it is on screen.
#include "quillet-dictate/views/RecordingPanelView.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/fake/FakeFloatingPanel.h"
#include "platform/fake/FakeMouseLocation.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/VirtualMainLoop.h"
#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/LoaderView.h"
#include "quillet-dictate/views/VoiceWaveView.h"

namespace quillet::dictate {
namespace {

class RecordingPanelViewTest : public ::testing::Test {
 protected:
  RecordingPanelViewTest() {
    screens.attached = {{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1050}}};
    panel.onFinish = [this] { ++finishes; };
    panel.onCancel = [this] { ++cancels; };
    view.attach(panel);
    view.show();
  }

  void setFlags(bool recording, bool working) {
    panel.isRecording = recording;
    panel.isWorking = working;
    panel.reconcile();
  }

  platform::fake::VirtualMainLoop mainLoop;
  platform::fake::FakeFloatingPanel window;
  platform::fake::FakeScreens screens;
  platform::fake::FakeMouseLocation mouse;
  RecordingPanel panel{window, screens, mouse, mainLoop};
  VoiceLevels levels{mainLoop};
  RecordingPanelView view{levels, mainLoop, mainLoop};
  int finishes = 0;
  int cancels = 0;
};

TEST_F(RecordingPanelViewTest, EachModeShowsItsTitleAndControls) {
  setFlags(true, false);
  EXPECT_EQ(view.title(), QStringLiteral("Listening…"));
  EXPECT_TRUE(view.finishButton()->isVisible());
  EXPECT_TRUE(view.waveView()->isAnimating());
  EXPECT_FALSE(view.loaderView()->isVisible());

  setFlags(false, true);
  EXPECT_EQ(view.title(), QStringLiteral("Polishing…"));
  EXPECT_FALSE(view.finishButton()->isVisible());
  EXPECT_TRUE(view.cancelButton()->isVisible());
  EXPECT_FALSE(view.waveView()->isAnimating());
  EXPECT_TRUE(view.loaderView()->isAnimating());

  // Fading out, the card keeps what it showed last.
  setFlags(false, false);
  EXPECT_EQ(view.title(), QStringLiteral("Polishing…"));
}

TEST_F(RecordingPanelViewTest, ButtonsReachThePanelsCallbacksAndSayWhatTheyDo) {
  setFlags(true, false);
  view.finishButton()->click();
  view.cancelButton()->click();
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(cancels, 1);

  EXPECT_EQ(view.finishButton()->accessibleName(), QStringLiteral("Finish"));
  EXPECT_EQ(view.finishButton()->toolTip(), QStringLiteral("Finish dictation — polish and insert"));
  EXPECT_EQ(view.cancelButton()->accessibleName(), QStringLiteral("Cancel"));
  EXPECT_EQ(view.cancelButton()->toolTip(), QStringLiteral("Cancel dictation (Esc)"));
  // A click must never move the keyboard focus out of the application the user dictates into.
  EXPECT_EQ(view.finishButton()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(view.cancelButton()->focusPolicy(), Qt::NoFocus);
}

TEST_F(RecordingPanelViewTest, TheWaveformTicksOnlyWhileTheCardIsOnScreen) {
  setFlags(true, false);
  mainLoop.advance(0.5);
  const long framesWhileShown = view.waveView()->framesPainted();
  EXPECT_TRUE(view.waveView()->isAnimating());

  view.hide();
  EXPECT_FALSE(view.waveView()->isAnimating());
  EXPECT_FALSE(view.loaderView()->isAnimating());
  mainLoop.advance(1.0);
  EXPECT_EQ(view.waveView()->framesPainted(), framesWhileShown);

  view.show();
  EXPECT_TRUE(view.waveView()->isAnimating());
}

TEST(LoaderViewTest, TurnsOncePerPeriod) {
  EXPECT_DOUBLE_EQ(LoaderView::phaseAt(0), 0);
  EXPECT_NEAR(LoaderView::phaseAt(design::motion::loaderPeriod / 4), 0.25, 1e-9);
  EXPECT_NEAR(LoaderView::phaseAt(design::motion::loaderPeriod * 3.5), 0.5, 1e-9);
}

}  // namespace
}  // namespace quillet::dictate
