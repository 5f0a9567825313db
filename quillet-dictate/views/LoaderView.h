#pragma once

#include <QWidget>

#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"

namespace quillet::dictate {

// A spinning arc on a faint track, drawn natively. It turns at 60 frames per second only while it is shown and
// switched on, and holds no timer otherwise.
class LoaderView final : public QWidget {
 public:
  LoaderView(platform::MainLoop& mainLoop, const platform::Clock& clock, QWidget* parent = nullptr);
  ~LoaderView() override;

  void setAnimating(bool animating);
  [[nodiscard]] bool isAnimating() const { return ticks_.isValid(); }
  // The arc's turn in 0...1 at `seconds` of a steady clock: one turn per loader period.
  static double phaseAt(double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateAnimation();

  platform::MainLoop& mainLoop_;
  const platform::Clock& clock_;
  bool wanted_ = false;
  platform::Timer ticks_;
};

}  // namespace quillet::dictate
