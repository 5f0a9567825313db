#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ScreenPoint.h"

class QVariantAnimation;

namespace quillet::platform::qt {

// A frameless floating window around one content widget: above other windows, on every desktop, not in the taskbar
// or pager. With a compositor it is translucent and fades; without one (a plain X server) it is cut to its plate's
// rounded shape by a mask and shows and hides at once, so it never appears as a black rectangle.
class QtFloatingWindow final : public QWidget {
 public:
  enum class Focus {
    // Never takes the keyboard focus, on show or on click.
    never,
    // Takes the focus when presented and gives it back to the window that had it when hidden.
    whenPresented,
  };

  struct Options {
    Focus focus = Focus::never;
    // Mouse clicks pass through to the windows below.
    bool clickThrough = false;
    // A press on the content's background moves the window.
    bool draggableByBackground = false;
    // The visible plate inside the content and its corner radius: the window's shape where it cannot be translucent.
    QRectF plate;
    double plateRadius = 0;
  };

  // Takes ownership of `content`, whose fixed size becomes the window's; without one, setContent() gives it later.
  QtFloatingWindow(QWidget* content, Options options);
  ~QtFloatingWindow() override;

  // Whether windows can be translucent on this display: a compositing manager runs.
  [[nodiscard]] static bool compositorRunning();

  // Shows the window in front without taking the focus; with `fromClear` and a compositor it starts fully clear, for a
  // fade-in to follow.
  void showInFront(bool fromClear = false);
  // Shows the window in front and gives it the keyboard focus, remembering which window had it.
  void present();
  // Fades to fully opaque, or at once without a compositor.
  void fadeIn(double seconds);
  // Fades out over `seconds` and hides (at once without a compositor), then calls `done`. Showing the window again
  // first stops the fade; `done` still runs.
  void fadeOutAndHide(double seconds, std::function<void()> done = {});
  // Hides at once, stopping any fade.
  void hideNow();

  void setBottomLeft(ScreenPoint origin);
  [[nodiscard]] ScreenPoint bottomLeft() const;
  // For content that needs the window's owner to exist first (the HUD's view reads the session that shows it).
  void setContent(QWidget* content);
  [[nodiscard]] QWidget* content() const { return content_; }
  [[nodiscard]] bool isTranslucent() const { return translucent_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void prepareNativeWindow();
  void stopFade();
  void animateOpacity(double to, double seconds, std::function<void()> finished);
  void returnFocus();

  QWidget* content_;
  Options options_;
  bool translucent_;
  QPointer<QVariantAnimation> fade_;
  std::function<void()> fadeDone_;
  std::optional<std::uint32_t> focusToReturn_;
  QPoint dragOffset_;
};

}  // namespace quillet::platform::qt
