#include "quillet-dictate/views/hud/HUDView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "quillet-dictate/history/VoiceHistoryStore.h"
#include "quillet-dictate/hud/AccountAuthCard.h"
#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/hud/ActionTabView.h"
#include "quillet-dictate/views/hud/HUDControls.h"
#include "quillet-dictate/views/hud/HUDHeader.h"
#include "quillet-dictate/views/hud/HUDSettingsView.h"
#include "quillet-dictate/views/hud/HistoryView.h"
#include "quillet-dictate/views/hud/SpeakTabView.h"
#include "quillet-dictate/views/hud/WritingTabView.h"

namespace quillet::dictate {

HUDView::HUDView(VoiceVM& vm, VoiceHistoryStore& history, SettingsManager& settings,
                 std::shared_ptr<AccountAuthCard> accountCard, QWidget* parent)
    : QWidget(parent), vm_(vm) {
  setFixedSize(kWidth, kHeight);
  setAccessibleName(QStringLiteral("Dictation HUD"));
  // The card is painted here; the window behind it may be translucent.
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);

  copyText = [](const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); };
  signOut = [&settings] {
    settings.supabaseAccessToken.set("");
    settings.supabaseRefreshToken.set("");
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_ = new HUDHeader(vm_, this);
  layout->addWidget(header_);

  pages_ = new QStackedWidget(this);
  writingTab_ = new WritingTabView(vm_, pages_);
  speakTab_ = new SpeakTabView(vm_, settings, pages_);
  actionTab_ = new ActionTabView(vm_, pages_);
  settingsView_ = new HUDSettingsView(
      vm_, settings, std::move(accountCard),
      [this] {
        if (signOut) signOut();
      },
      pages_);
  historyView_ = new HistoryView(
      vm_, history,
      [this](const std::string& text) {
        if (copyText) copyText(text);
      },
      pages_);
  for (QWidget* page :
       std::initializer_list<QWidget*>{writingTab_, speakTab_, actionTab_, settingsView_, historyView_}) {
    pages_->addWidget(page);
  }
  layout->addWidget(pages_, 1);

  subscriptions_.push_back(vm_.activeTab.observe([this](const HUDTab& tab) {
    const bool cameIntoView = tab == HUDTab::writing && pages_->currentWidget() != writingTab_;
    showCurrentPage();
    if (cameIntoView && pages_->currentWidget() == writingTab_) noteWritingTabShown();
  }));
  hud::watch(
      subscriptions_, [this] { showCurrentPage(); }, vm_.showSettings, vm_.showHistory);
  showCurrentPage();
}

HUDView::~HUDView() = default;

void HUDView::showCurrentPage() {
  QWidget* page = nullptr;
  if (vm_.showSettings.get()) {
    page = settingsView_;
  } else if (vm_.showHistory.get()) {
    page = historyView_;
  } else {
    switch (vm_.activeTab.get()) {
      case HUDTab::writing:
        page = writingTab_;
        break;
      case HUDTab::speak:
        page = speakTab_;
        break;
      case HUDTab::action:
        page = actionTab_;
        break;
    }
  }
  pages_->setCurrentWidget(page);
}

void HUDView::noteWritingTabShown() {
  if (isVisible()) vm_.onWritingActivated();
}

void HUDView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (pages_->currentWidget() == writingTab_) noteWritingTabShown();
}

void HUDView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a point in, so that the one-point hairline falls on whole pixels at every scale.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(design::colour::hairline.toQColor(), 1));
  painter.setBrush(design::colour::surface.toQColor());
  painter.drawRoundedRect(card, design::radius::hud, design::radius::hud);
}

}  // namespace quillet::dictate
