// The (recording, working) pair as the host and both capsules see it, on virtual time.
#include "quillet-dictate/shell/RecordingStateMirror.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "platform/fake/FakeFloatingPanel.h"
#include "platform/fake/FakeMouseLocation.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/VirtualMainLoop.h"

namespace quillet::dictate {
namespace {

class RecordingStateMirrorTest : public ::testing::Test {
 protected:
  RecordingStateMirrorTest() { screens.attached = {{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1050}}}; }

  // The host's lines so far, and the stream emptied.
  std::string takeLines() {
    std::string lines = host.str();
    host.str({});
    return lines;
  }

  platform::fake::VirtualMainLoop loop;
  platform::fake::FakeFloatingPanel panel;
  platform::fake::FakeScreens screens;
  platform::fake::FakeMouseLocation mouse;
  RecordingPanel capsule{panel, screens, mouse, loop};
  Published<bool> isRecording{false};
  Published<bool> isWorking{false};
  Published<bool> fieldCapsuleRecording{false};
  std::ostringstream host;
};

TEST_F(RecordingStateMirrorTest, ADictationGivesOneTrueLineThenAFalseLineForEachLaterChange) {
  RecordingStateMirror mirror(isRecording, isWorking, fieldCapsuleRecording, capsule, host, loop);
  EXPECT_EQ(takeLines(), "") << "lines are written from the main loop, not from inside the change";
  loop.runPending();
  EXPECT_EQ(takeLines(), "{\"qlm_mic\":false}\n");
  EXPECT_FALSE(panel.visible);

  isRecording.set(true);
  // Assigning the same value again is no change of the pair.
  isRecording.set(true);
  loop.runPending();
  EXPECT_EQ(takeLines(), "{\"qlm_mic\":true}\n");
  EXPECT_EQ(capsule.state.mode.get(), RecordingPanelMode::recording);
  EXPECT_TRUE(panel.visible);
  EXPECT_TRUE(fieldCapsuleRecording.get()) << "the field capsule shows the recording too";

  // The stop: recording ends and the work begins in the same turn; both pairs reach the host in order.
  isRecording.set(false);
  isWorking.set(true);
  loop.runPending();
  EXPECT_EQ(takeLines(), "{\"qlm_mic\":false}\n{\"qlm_mic\":false}\n");
  EXPECT_EQ(capsule.state.mode.get(), RecordingPanelMode::working);
  EXPECT_FALSE(fieldCapsuleRecording.get());

  isWorking.set(false);
  loop.runPending();
  EXPECT_EQ(takeLines(), "{\"qlm_mic\":false}\n");
  EXPECT_EQ(capsule.state.mode.get(), RecordingPanelMode::hidden);
  loop.advance(RecordingPanel::kHideDelaySeconds);
  EXPECT_FALSE(panel.visible);
}

TEST_F(RecordingStateMirrorTest, APairQueuedWhenTheMirrorEndsIsNotDelivered) {
  auto mirror = std::make_unique<RecordingStateMirror>(isRecording, isWorking, fieldCapsuleRecording, capsule, host,
                                                       loop);
  loop.runPending();
  takeLines();
  isRecording.set(true);
  mirror.reset();
  loop.runPending();
  EXPECT_EQ(takeLines(), "");
  EXPECT_FALSE(capsule.isRecording);
  EXPECT_FALSE(fieldCapsuleRecording.get());
}

}  // namespace
}  // namespace quillet::dictate
