#include "quillet-dictate/views/hud/HUDHeader.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/HUDControls.h"
#include "quillet-dictate/views/hud/HUDIconButton.h"

namespace quillet::dictate {

namespace {

constexpr int kIconButtonDiameter = design::control::height;

// The tabs sit in one rounded track, the active one lifted onto the raised surface.
QString tabStyle() {
  return QStringLiteral(
             "QPushButton { background: transparent; color: %1; border: none; border-radius: %2px; padding: 0 %3px; "
             "min-height: %4px; }"
             "QPushButton:hover { color: %5; }"
             "QPushButton:checked { background: %6; color: %5; }")
      .arg(design::css(design::colour::textSecondary))
      .arg(design::radius::chip)
      .arg(design::spacing::l)
      .arg(design::control::height - design::spacing::s)
      .arg(design::css(design::colour::textPrimary), design::css(design::colour::surfaceHover));
}

}  // namespace

HUDHeader::HUDHeader(VoiceVM& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
  setFixedHeight(kHeight);
  setCursor(Qt::OpenHandCursor);
  setAccessibleName(QStringLiteral("HUD header"));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(design::spacing::l, design::spacing::s, design::spacing::m, 0);
  layout->setSpacing(design::spacing::xs);

  auto* track = new QWidget(this);
  track->setObjectName(QStringLiteral("tabTrack"));
  track->setAttribute(Qt::WA_StyledBackground);
  track->setStyleSheet(design::raisedPanelStyle(track->objectName()));
  track->setAccessibleName(QStringLiteral("Tabs"));
  auto* trackLayout = new QHBoxLayout(track);
  trackLayout->setContentsMargins(design::spacing::xs, design::spacing::xs, design::spacing::xs, design::spacing::xs);
  trackLayout->setSpacing(design::spacing::xxs);
  for (const HUDTab tab : kHUDTabRawValues.allCases()) {
    const QString title = hud::qt(kHUDTabRawValues.rawValue(tab));
    auto* button = hud::makeButton(hud::ButtonKind::plain, title, title, track);
    button->setStyleSheet(tabStyle());
    button->setCheckable(true);
    button->setFont(design::font(design::type::label));
    QObject::connect(button, &QPushButton::clicked, this, [this, tab] {
      // A tab is a way back from the settings or the history to the page it names.
      if (vm_.showSettings.get()) vm_.showSettings.set(false);
      if (vm_.showHistory.get()) vm_.showHistory.set(false);
      vm_.onTabChange(tab);
      // The model decides which tab is active; a click it ignored must not leave a second tab lit.
      refresh();
    });
    trackLayout->addWidget(button);
    tabs_[tab] = button;
  }
  layout->addWidget(track);
  layout->addStretch(1);

  historyButton_ = new HUDIconButton(VectorIconShape::history, QStringLiteral("History"), kIconButtonDiameter, this);
  historyButton_->setCheckable(true);
  QObject::connect(historyButton_, &QToolButton::clicked, this, [this] {
    const bool open = !vm_.showHistory.get();
    if (open) vm_.showSettings.set(false);
    vm_.showHistory.set(open);
    refresh();
  });
  settingsButton_ = new HUDIconButton(VectorIconShape::settings, QStringLiteral("Settings"), kIconButtonDiameter, this);
  settingsButton_->setCheckable(true);
  QObject::connect(settingsButton_, &QToolButton::clicked, this, [this] {
    const bool open = !vm_.showSettings.get();
    if (open) vm_.showHistory.set(false);
    vm_.showSettings.set(open);
    refresh();
  });
  auto* closeButton = new HUDIconButton(VectorIconShape::cross, QStringLiteral("Close"), kIconButtonDiameter, this);
  QObject::connect(closeButton, &QToolButton::clicked, this, [this] { vm_.onDismiss(); });
  for (auto* button : {historyButton_, settingsButton_, closeButton}) layout->addWidget(button);

  hud::watch(
      subscriptions_, [this] { refresh(); }, vm_.activeTab, vm_.showHistory, vm_.showSettings);
  refresh();
}

void HUDHeader::refresh() {
  // With a panel open over the tabs, no tab is shown as the current page.
  const bool panelOpen = vm_.showSettings.get() || vm_.showHistory.get();
  const HUDTab active = vm_.activeTab.get();
  for (const auto& [tab, button] : tabs_) button->setChecked(!panelOpen && tab == active);
  historyButton_->setChecked(vm_.showHistory.get() && !vm_.showSettings.get());
  settingsButton_->setChecked(vm_.showSettings.get());
}

void HUDHeader::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragStart_ = event->globalPosition();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void HUDHeader::mouseMoveEvent(QMouseEvent* event) {
  if (!dragStart_) return QWidget::mouseMoveEvent(event);
  // The translation since the press, measured downwards as the window's own coordinates are; the controller turns it
  // into the screen's upward axis.
  const QPointF translation = event->globalPosition() - *dragStart_;
  vm_.onHeaderDragChanged(translation.x(), translation.y());
  event->accept();
}

void HUDHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragStart_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  dragStart_.reset();
  setCursor(Qt::OpenHandCursor);
  vm_.onHeaderDragEnded();
  event->accept();
}

}  // namespace quillet::dictate
