#include "quillet-dictate/views/RecordingPanelView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/LoaderView.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/VectorIcon.h"
#include "quillet-dictate/views/VoiceWaveView.h"

namespace quillet::dictate {

namespace {

constexpr int kWaveHeight = 104;
constexpr int kLoaderSide = 44;

}  // namespace

RecordingPanelView::RecordingPanelView(const VoiceLevels& levels, platform::MainLoop& mainLoop,
                                       const platform::Clock& clock, QWidget* parent)
    : QWidget(parent), backdrop_(cardRect(), design::radius::card) {
  setFixedSize(int(RecordingPanel::kPanelWidth), int(RecordingPanel::kPanelHeight));
  setAccessibleName(QStringLiteral("Dictation"));

  title_ = new QLabel(this);
  title_->setFont(design::font(design::type::display));
  title_->setStyleSheet(design::labelStyle(design::colour::textPrimary));

  cancel_ = new QPushButton(this);
  cancel_->setIcon(vectorIcon(VectorIconShape::cross, design::colour::textSecondary.toQColor()));
  cancel_->setIconSize(QSize(18, 18));
  cancel_->setFixedSize(design::control::height, design::control::height);
  cancel_->setStyleSheet(design::plainButtonStyle() + QStringLiteral("QPushButton { padding: 0; }"));
  cancel_->setToolTip(QStringLiteral("Cancel dictation (Esc)"));
  cancel_->setAccessibleName(QStringLiteral("Cancel"));
  cancel_->setAccessibleDescription(cancel_->toolTip());

  finish_ = new QPushButton(QStringLiteral("Finish"), this);
  finish_->setIcon(vectorIcon(VectorIconShape::check, design::colour::textPrimary.toQColor()));
  finish_->setIconSize(QSize(16, 16));
  finish_->setFont(design::font(design::type::bodyStrong));
  finish_->setStyleSheet(design::primaryButtonStyle());
  finish_->setToolTip(QStringLiteral("Finish dictation — polish and insert"));
  finish_->setAccessibleName(QStringLiteral("Finish"));
  finish_->setAccessibleDescription(finish_->toolTip());

  // Clicks never take the keyboard focus from the application the user dictates into.
  for (QPushButton* button : {cancel_, finish_}) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
  }

  wave_ = new VoiceWaveView(levels, mainLoop, clock, this);
  wave_->setFixedHeight(kWaveHeight);
  wave_->setBackground(design::colour::surface.toQColor());
  loader_ = new LoaderView(mainLoop, clock, this);
  loader_->setFixedSize(kLoaderSide, kLoaderSide);

  auto* header = new QHBoxLayout();
  header->setSpacing(design::spacing::s);
  header->addWidget(title_, 1, Qt::AlignVCenter);
  header->addWidget(cancel_, 0, Qt::AlignTop);

  auto* footer = new QHBoxLayout();
  footer->addStretch(1);
  footer->addWidget(finish_);

  auto* card = new QVBoxLayout(this);
  const QRect inner = cardRect().toRect();
  card->setContentsMargins(inner.left() + design::spacing::xl, inner.top() + design::spacing::l,
                           width() - inner.right() - 1 + design::spacing::l,
                           height() - inner.bottom() - 1 + design::spacing::l);
  card->setSpacing(design::spacing::s);
  card->addLayout(header);
  card->addStretch(1);
  card->addWidget(wave_);
  card->addWidget(loader_, 0, Qt::AlignHCenter);
  card->addStretch(1);
  card->addLayout(footer);

  QObject::connect(finish_, &QPushButton::clicked, this, [this] {
    if (panel_ != nullptr) panel_->finish();
  });
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
    if (panel_ != nullptr) panel_->cancel();
  });
  showMode(RecordingPanelMode::recording);
}

void RecordingPanelView::attach(RecordingPanel& panel) {
  panel_ = &panel;
  // The subscription ends with the view, so a change after it is gone reaches nothing.
  modeSubscription_ = panel.state.mode.observe([this](const RecordingPanelMode& mode) { showMode(mode); });
  showMode(panel.state.mode.get());
}

RecordingPanelView::~RecordingPanelView() = default;

QRectF RecordingPanelView::cardRect() {
  return {RecordingPanel::kCardMargin, RecordingPanel::kCardMargin, RecordingPanel::kCardWidth,
          RecordingPanel::kCardHeight};
}

QString RecordingPanelView::title() const { return title_->text(); }

void RecordingPanelView::showMode(RecordingPanelMode mode) {
  // A hidden capsule keeps showing its last mode while it fades out.
  if (mode == RecordingPanelMode::hidden) return;
  const bool recording = mode == RecordingPanelMode::recording;
  title_->setText(recording ? QStringLiteral("Listening…") : QStringLiteral("Polishing…"));
  wave_->setVisible(recording);
  wave_->setAnimating(recording);
  finish_->setVisible(recording);
  loader_->setVisible(!recording);
  loader_->setAnimating(!recording);
}

void RecordingPanelView::paintEvent(QPaintEvent* event) { backdrop_.paint(*this, event->region()); }

}  // namespace quillet::dictate
