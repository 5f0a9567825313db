#include "platform/linux/qt/QtFloatingWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include "platform/linux/qt/ScreenCoordinates.h"
#include "platform/linux/x11/X11ApplicationActivation.h"
#include "platform/linux/x11/X11WindowManagerHints.h"

namespace quillet::platform::qt {

namespace {

// The toolkit's own X connection; nothing on other platforms (offscreen, Wayland).
xcb_connection_t* toolkitConnection() {
  auto* application = qGuiApp;
  if (application == nullptr) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

Qt::WindowFlags flagsFor(const QtFloatingWindow::Options& options) {
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  if (options.focus == QtFloatingWindow::Focus::never) flags |= Qt::WindowDoesNotAcceptFocus;
  if (options.clickThrough) flags |= Qt::WindowTransparentForInput;
  return flags;
}

}  // namespace

QtFloatingWindow::QtFloatingWindow(QWidget* content, Options options)
    : QWidget(nullptr, flagsFor(options)), content_(content), options_(options), translucent_(compositorRunning()) {
  if (options_.focus == Focus::never) setAttribute(Qt::WA_ShowWithoutActivating);
  // A presented window holds the focus itself, not its first text field, so that its keys reach the owner's key
  // handling until the user clicks into a field.
  if (options_.focus == Focus::whenPresented) setFocusPolicy(Qt::StrongFocus);
  if (translucent_) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    // Without translucency the window keeps an opaque background; dark, so the mask's stepped edge blends with the
    // plates, which are all dark.
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    setAutoFillBackground(true);
  }
  if (content_ != nullptr) setContent(content_);
  prepareNativeWindow();
}

void QtFloatingWindow::setContent(QWidget* content) {
  content_ = content;
  content_->setParent(this);
  content_->move(0, 0);
  content_->show();
  // Offscreen (no display) has no window sizes to fix and no masks; asking for them only fills the log.
  if (toolkitConnection() == nullptr) {
    resize(content_->size());
    return;
  }
  setFixedSize(content_->size());
  if (!translucent_ && !options_.plate.isEmpty()) {
    QPainterPath shape;
    shape.addRoundedRect(options_.plate, options_.plateRadius, options_.plateRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
  }
}

QtFloatingWindow::~QtFloatingWindow() { stopFade(); }

bool QtFloatingWindow::compositorRunning() {
  return x11::X11WindowManagerHints(toolkitConnection()).compositorRunning();
}

void QtFloatingWindow::prepareNativeWindow() {
  // The hints must be on the window before it is first mapped: window managers read them then.
  const WId window = winId();
  x11::X11WindowManagerHints(toolkitConnection()).markFloating(static_cast<std::uint32_t>(window));
}

void QtFloatingWindow::showInFront(bool fromClear) {
  stopFade();
  if (translucent_ && fromClear && !isVisible()) setWindowOpacity(0.0);
  show();
  raise();
}

void QtFloatingWindow::present() {
  stopFade();
  if (options_.focus == Focus::whenPresented) {
    const auto active = x11::X11WindowManagerHints(toolkitConnection()).activeWindow();
    if (active && *active != static_cast<std::uint32_t>(winId())) focusToReturn_ = active;
  }
  setWindowOpacity(1.0);
  show();
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

void QtFloatingWindow::fadeIn(double seconds) {
  if (!translucent_ || !isVisible()) return;
  animateOpacity(1.0, seconds, {});
}

void QtFloatingWindow::fadeOutAndHide(double seconds, std::function<void()> done) {
  stopFade();
  fadeDone_ = std::move(done);
  if (!translucent_ || !isVisible() || seconds <= 0) {
    hide();
    stopFade();
    return;
  }
  animateOpacity(0.0, seconds, [this] {
    hide();
    setWindowOpacity(1.0);
  });
}

void QtFloatingWindow::hideNow() {
  stopFade();
  hide();
}

void QtFloatingWindow::stopFade() {
  if (fade_) {
    fade_->stop();
    fade_->deleteLater();
    fade_.clear();
  }
  // A stopped fade still reports its end, on the main loop, as a finished one does.
  if (auto done = std::exchange(fadeDone_, {})) QTimer::singleShot(0, qApp, std::move(done));
}

void QtFloatingWindow::animateOpacity(double to, double seconds, std::function<void()> finished) {
  if (fade_) {
    fade_->stop();
    fade_->deleteLater();
  }
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(windowOpacity());
  fade_->setEndValue(to);
  fade_->setDuration(static_cast<int>(seconds * 1000));
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(fade_, &QVariantAnimation::valueChanged, this,
                   [this](const QVariant& value) { setWindowOpacity(value.toDouble()); });
  QObject::connect(fade_, &QVariantAnimation::finished, this, [this, finished = std::move(finished)] {
    if (fade_) fade_->deleteLater();
    fade_.clear();
    if (finished) finished();
    if (auto done = std::exchange(fadeDone_, {})) done();
  });
  fade_->start();
}

void QtFloatingWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  returnFocus();
}

void QtFloatingWindow::returnFocus() {
  const auto window = std::exchange(focusToReturn_, std::nullopt);
  if (!window) return;
  x11::X11ApplicationActivation().activateWindow(*window);
}

void QtFloatingWindow::setBottomLeft(ScreenPoint origin) { move(toQtTopLeft(origin, height())); }

ScreenPoint QtFloatingWindow::bottomLeft() const { return fromQtPoint(QPoint(x(), y() + height())); }

void QtFloatingWindow::mousePressEvent(QMouseEvent* event) {
  if (!options_.draggableByBackground || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  event->accept();
}

void QtFloatingWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!options_.draggableByBackground || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  move(event->globalPosition().toPoint() - dragOffset_);
  event->accept();
}

}  // namespace quillet::platform::qt
