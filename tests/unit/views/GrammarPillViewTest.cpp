// The field capsule's view as a pointer and an assistive tool use it: a press that hardly moves is a click, a longer
// one drags, and the button's accessible press is a click.
#include "quillet-dictate/views/GrammarPillView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/fake/VirtualMainLoop.h"
#include "quillet-dictate/overlay/PillGesture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::dictate {
namespace {

class GrammarPillViewTest : public ::testing::Test {
 protected:
  GrammarPillViewTest() {
    gesture.onDrag = [this](double dx, double dy) {
      movedX += dx;
      movedY += dy;
    };
    gesture.onVoice = [this] { ++clicks; };
    view.attach(gesture);
    view.show();
  }

  // The pointer pressed at `from`, moved through `path` and let go at its last point, in global pixels.
  void drag(QPointF from, const std::vector<QPointF>& path) {
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const auto& point : path) send(QEvent::MouseMove, point, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, path.empty() ? from : path.back(), Qt::NoButton);
  }

  void send(QEvent::Type type, QPointF global, Qt::MouseButtons held) {
    QMouseEvent event(type, view.mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
  }

  platform::fake::VirtualMainLoop mainLoop;
  quillet::test::TemporaryDirectory folder;
  quillet::test::CapturedLog captured;
  VxLog log{folder.path() / "vessio.log", mainLoop, captured.mirror()};
  PillGesture gesture{log};
  VoiceLevels levels{mainLoop};
  GrammarPillView view{levels, mainLoop, mainLoop};
  int clicks = 0;
  double movedX = 0;
  double movedY = 0;
};

TEST_F(GrammarPillViewTest, APressThatHardlyMovesIsAClickAndALongerOneDrags) {
  drag({100, 100}, {{101, 101}, {102, 101}});
  EXPECT_EQ(clicks, 1);
  EXPECT_DOUBLE_EQ(movedX, 2);
  EXPECT_DOUBLE_EQ(movedY, 1);

  drag({100, 100}, {{103, 100}, {106, 98}});
  EXPECT_EQ(clicks, 1) << "8 points is a drag";
  EXPECT_DOUBLE_EQ(movedX, 8);
  EXPECT_DOUBLE_EQ(movedY, -1);

  // A press on the round button counts too: the whole capsule takes the pointer.
  const QPointF onButton = view.button()->mapToGlobal(view.button()->rect().center().toPointF());
  drag(onButton, {});
  EXPECT_EQ(clicks, 2);
}

TEST_F(GrammarPillViewTest, TheButtonsAccessiblePressIsAClickAndItsNameFollowsTheRecording) {
  EXPECT_EQ(view.button()->accessibleName(), QStringLiteral("Dictate"));
  view.button()->click();
  EXPECT_EQ(clicks, 1);
  view.setRecording(true);
  EXPECT_EQ(view.button()->accessibleName(), QStringLiteral("Stop dictation"));
  view.setRecording(false);
}

}  // namespace
}  // namespace quillet::dictate
