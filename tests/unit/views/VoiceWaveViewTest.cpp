// The waveform draws its animated frames on Qt's thread pool: each frame drawn there must reach the screen, and a
// stopped waveform draws nothing more.
#include "quillet-dictate/views/VoiceWaveView.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "platform/fake/VirtualMainLoop.h"
#include "quillet-dictate/waveform/VoiceLevels.h"

namespace quillet::dictate {
namespace {

class VoiceWaveViewTest : public ::testing::Test {
 protected:
  VoiceWaveViewTest() { view.resize(320, 96); }

  // Lets the pool finish what it draws and the main thread take the frames it hands back, and paint them.
  static void settle() {
    for (int round = 0; round < 3; ++round) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }

  platform::fake::VirtualMainLoop mainLoop;
  VoiceLevels levels{mainLoop};
  VoiceWaveView view{levels, mainLoop, mainLoop};
};

TEST_F(VoiceWaveViewTest, FramesDrawnAsideReachTheScreen) {
  view.show();
  view.setAnimating(true);
  settle();
  const long paintedBefore = view.framesPainted();
  mainLoop.advance(0.1);
  settle();
  EXPECT_GT(view.framesDrawnAside(), 0) << "the animation's ticks drew nothing on the pool";
  EXPECT_GT(view.framesPainted(), paintedBefore) << "a frame drawn aside was never painted";

  // Stopped, the view draws no more frames, aside or in place.
  view.setAnimating(false);
  settle();
  const long drawn = view.framesDrawnAside();
  const long painted = view.framesPainted();
  mainLoop.advance(0.5);
  settle();
  EXPECT_EQ(view.framesDrawnAside(), drawn);
  EXPECT_EQ(view.framesPainted(), painted);
}

}  // namespace
}  // namespace quillet::dictate
