#include "quillet-dictate/views/hud/ActionTabView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/views/hud/HUDControls.h"
#include "quillet-dictate/views/hud/HUDIconButton.h"
#include "quillet-dictate/views/hud/PlanOptionButton.h"

namespace quillet::dictate {

namespace {

QString appKindName(PageContext::AppHint hint) {
  switch (hint) {
    case PageContext::AppHint::mail:
      return QStringLiteral("Mail");
    case PageContext::AppHint::chat:
      return QStringLiteral("Chat");
    case PageContext::AppHint::browser:
      return QStringLiteral("Browser");
    case PageContext::AppHint::doc:
      return QStringLiteral("Document");
    case PageContext::AppHint::code:
      return QStringLiteral("Code");
    case PageContext::AppHint::generic:
      return QStringLiteral("App");
  }
  return {};
}

// One line on what the reply will be about: the kind of application and how much of its text was read.
QString contextSummary(const std::optional<PageContext>& context) {
  if (!context) return QStringLiteral("The screen is read when you start");
  if (context->isEmpty || context->text.empty()) {
    return QStringLiteral("%1 · no text found on screen").arg(appKindName(context->appHint));
  }
  return QStringLiteral("%1 · %2 characters read")
      .arg(appKindName(context->appHint), QLocale().toString(hud::qt(context->text).size()));
}

// The layout of a page whose few lines stand in the middle of the tab.
QVBoxLayout* centredColumn(QWidget* page) {
  auto* layout = hud::makeFlushLayout<QVBoxLayout>(page, design::spacing::m);
  layout->setAlignment(Qt::AlignCenter);
  return layout;
}

}  // namespace

ActionTabView::ActionTabView(VoiceVM& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
  setAccessibleName(QStringLiteral("Action"));
  auto* layout = hud::makeTabLayout(this);

  auto* contextRow = new QWidget(this);
  auto* contextLayout = hud::makeFlushLayout<QHBoxLayout>(contextRow, design::spacing::s);
  contextLayout->addWidget(
      hud::makeLabel(QStringLiteral("Context"), design::type::label, design::colour::textSecondary, contextRow));
  contextLabel_ = hud::makeLabel({}, design::type::caption, design::colour::textTertiary, contextRow);
  contextLayout->addWidget(contextLabel_, 1);
  layout->addWidget(contextRow);

  pages_ = new QStackedWidget(this);
  QLabel* unused = nullptr;
  pages_->addWidget(buildRecordingPage());
  pages_->addWidget(buildMessagePage(QStringLiteral("Thinking…"), &unused));
  pages_->addWidget(buildPlanPage());
  pages_->addWidget(buildMessagePage(QStringLiteral("Writing your reply…"), &unused));
  pages_->addWidget(buildMicrophoneOffPage());
  pages_->addWidget(buildReplyPage());
  pages_->addWidget(buildIdlePage());
  layout->addWidget(pages_, 1);

  hud::watch(
      subscriptions_, [this] { refresh(); }, vm_.isRecording, vm_.isPlanning, vm_.actionPlan, vm_.alternatives,
      vm_.selectedIndex, vm_.isWorking, vm_.micDenied, vm_.hadError, vm_.liveText, vm_.contextInputMode,
      vm_.typedIntent, vm_.pageContext);
  refresh();
}

ActionTabView::State ActionTabView::state() const {
  const bool noAlternatives = vm_.alternatives.get().empty();
  if (vm_.isRecording.get()) return State::recording;
  if (vm_.isPlanning.get()) return State::planning;
  if (vm_.actionPlan.get() && noAlternatives) return State::plan;
  if (vm_.isWorking.get()) return State::writing;
  if (vm_.micDenied.get()) return State::microphoneOff;
  if (!noAlternatives) return State::reply;
  return State::idle;
}

QWidget* ActionTabView::buildRecordingPage() {
  auto* page = new QWidget(this);
  auto* layout = centredColumn(page);
  auto* stop =
      new HUDIconButton(VectorIconShape::stop, QStringLiteral("Stop recording"), design::control::roundButton, page);
  stop->setFill(design::colour::recording);
  QObject::connect(stop, &QToolButton::clicked, this, [this] { vm_.onStop(); });
  layout->addWidget(stop, 0, Qt::AlignHCenter);
  layout->addWidget(hud::makeLabel(QStringLiteral("Say what you want to reply"), design::type::bodyStrong,
                                   design::colour::textPrimary, page),
                    0, Qt::AlignHCenter);
  recordingText_ =
      hud::makeLabel({}, design::type::body, design::colour::textSecondary, page, QStringLiteral("Spoken intent"));
  recordingText_->setWordWrap(true);
  recordingText_->setAlignment(Qt::AlignHCenter);
  layout->addWidget(recordingText_);
  return page;
}

QWidget* ActionTabView::buildMessagePage(const QString& message, QLabel** label) {
  auto* page = new QWidget(this);
  auto* layout = centredColumn(page);
  *label = hud::makeLabel(message, design::type::title, design::colour::textSecondary, page);
  layout->addWidget(*label, 0, Qt::AlignHCenter);
  return page;
}

QWidget* ActionTabView::buildPlanPage() {
  auto* page = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QVBoxLayout>(page, design::spacing::s);
  layout->addWidget(
      hud::makeLabel(QStringLiteral("What should I do?"), design::type::title, design::colour::textPrimary, page));
  planReading_ = hud::makeLabel({}, design::type::body, design::colour::textSecondary, page, QStringLiteral("Reading"));
  planReading_->setWordWrap(true);
  layout->addWidget(planReading_);
  const auto options =
      hud::makeScrollingList(page, QMargins(0, design::spacing::xs, design::spacing::s, 0), design::spacing::s);
  optionsLayout_ = options.rows;
  layout->addWidget(options.scroll, 1);
  return page;
}

QWidget* ActionTabView::buildMicrophoneOffPage() {
  auto* page = new QWidget(this);
  auto* layout = centredColumn(page);
  layout->addWidget(
      hud::makeLabel(QStringLiteral("Microphone is off"), design::type::title, design::colour::danger, page), 0,
      Qt::AlignHCenter);
  microphoneOffText_ =
      hud::makeLabel({}, design::type::body, design::colour::textSecondary, page, QStringLiteral("Microphone notice"));
  microphoneOffText_->setWordWrap(true);
  microphoneOffText_->setAlignment(Qt::AlignHCenter);
  layout->addWidget(microphoneOffText_);
  return page;
}

QWidget* ActionTabView::buildReplyPage() {
  auto* page = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QVBoxLayout>(page, design::spacing::m);
  const auto reply = hud::makeScrollingTextPanel(QStringLiteral("replyPanel"), QStringLiteral("Reply"), page);
  replyText_ = reply.text;
  layout->addWidget(reply.panel, 1);

  auto* bar = new QWidget(page);
  auto* barLayout = hud::makeFlushLayout<QHBoxLayout>(bar, design::spacing::s);
  auto* startOverButton =
      hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Start over"), QStringLiteral("Start over"), bar);
  QObject::connect(startOverButton, &QPushButton::clicked, this, [this] { startOver(); });
  auto* regenerate = hud::makeButton(hud::ButtonKind::secondary, QStringLiteral("Regenerate"),
                                     QStringLiteral("Regenerate reply"), bar);
  QObject::connect(regenerate, &QPushButton::clicked, this, [this] { vm_.onRegenerateComposed(); });
  auto* copy = hud::makeButton(hud::ButtonKind::secondary, QStringLiteral("Copy"), QStringLiteral("Copy reply"), bar);
  QObject::connect(copy, &QPushButton::clicked, this, [this] { vm_.onCopy(); });
  auto* insert =
      hud::makeButton(hud::ButtonKind::primary, QStringLiteral("Insert"), QStringLiteral("Insert reply"), bar);
  QObject::connect(insert, &QPushButton::clicked, this, [this] { vm_.onInsert(); });
  barLayout->addWidget(startOverButton);
  barLayout->addStretch(1);
  barLayout->addWidget(regenerate);
  barLayout->addWidget(copy);
  barLayout->addWidget(insert);
  layout->addWidget(bar);
  return page;
}

QWidget* ActionTabView::buildIdlePage() {
  auto* page = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QVBoxLayout>(page, design::spacing::l);

  auto* modes = new QWidget(page);
  auto* modesLayout = hud::makeFlushLayout<QHBoxLayout>(modes, design::spacing::s);
  modesLayout->addWidget(hud::makeLabel(QStringLiteral("Tell me what to reply"), design::type::bodyStrong,
                                        design::colour::textPrimary, modes));
  modesLayout->addStretch(1);
  const auto chipFor = [&](ContextInputMode mode) {
    const QString title = hud::qt(kContextInputModeRawValues.rawValue(mode));
    auto* chip = hud::makeButton(hud::ButtonKind::chip, title, QStringLiteral("Input: %1").arg(title), modes);
    QObject::connect(chip, &QPushButton::clicked, this, [this, mode] {
      vm_.contextInputMode.set(mode);
      refresh();
    });
    modesLayout->addWidget(chip);
    return chip;
  };
  voiceModeChip_ = chipFor(ContextInputMode::voice);
  writeModeChip_ = chipFor(ContextInputMode::write);
  layout->addWidget(modes);

  voiceInput_ = new QWidget(page);
  auto* voiceLayout = hud::makeFlushLayout<QVBoxLayout>(voiceInput_, design::spacing::m);
  voiceLayout->setContentsMargins(0, design::spacing::xl, 0, 0);
  auto* start =
      hud::makeButton(hud::ButtonKind::primary, QStringLiteral("Start Now"), QStringLiteral("Start Now"), voiceInput_);
  start->setMinimumWidth(design::spacing::xxl * 5);
  QObject::connect(start, &QPushButton::clicked, this, [this] { vm_.onStartContextVoice(); });
  voiceLayout->addWidget(start, 0, Qt::AlignHCenter);
  auto* hint =
      hud::makeLabel(QStringLiteral("Say what you want to answer, like “decline politely and suggest Friday”."),
                     design::type::caption, design::colour::textTertiary, voiceInput_);
  hint->setAlignment(Qt::AlignHCenter);
  hint->setWordWrap(true);
  voiceLayout->addWidget(hint);
  layout->addWidget(voiceInput_);

  writeInput_ = new QWidget(page);
  auto* writeLayout = hud::makeFlushLayout<QHBoxLayout>(writeInput_, design::spacing::s);
  intentField_ =
      hud::makeTextField(QStringLiteral("Intent"), QStringLiteral("Type what you want to say…"), writeInput_);
  QObject::connect(intentField_, &QLineEdit::textEdited, this,
                   [this](const QString& text) { vm_.typedIntent.set(text.toStdString()); });
  QObject::connect(intentField_, &QLineEdit::returnPressed, this, [this] { submitTypedIntent(); });
  generateButton_ = hud::makeButton(hud::ButtonKind::primary, QStringLiteral("Generate"),
                                    QStringLiteral("Generate reply"), writeInput_);
  QObject::connect(generateButton_, &QPushButton::clicked, this, [this] { submitTypedIntent(); });
  writeLayout->addWidget(intentField_, 1);
  writeLayout->addWidget(generateButton_);
  layout->addWidget(writeInput_);

  errorNote_ = hud::makeLabel(QStringLiteral("Couldn't write a reply. Try again."), design::type::caption,
                              design::colour::danger, page);
  layout->addWidget(errorNote_);
  layout->addStretch(1);
  return page;
}

void ActionTabView::submitTypedIntent() { vm_.onSubmitTypedIntent(vm_.typedIntent.get()); }

void ActionTabView::startOver() {
  // Back to a new intent about the same page: the page context and the insertion target stay.
  vm_.alternatives.set({});
  vm_.altLabels.set({});
  vm_.selectedIndex.set(0);
  vm_.intentText.set({});
  vm_.typedIntent.set({});
  vm_.actionPlan.set(std::nullopt);
  vm_.selectedActionOption.set(std::nullopt);
}

void ActionTabView::refresh() {
  contextLabel_->setText(contextSummary(vm_.pageContext.get()));
  contextLabel_->setAccessibleName(contextLabel_->text());
  const State current = state();
  pages_->setCurrentIndex(static_cast<int>(current));

  recordingText_->setText(hud::qt(vm_.liveText.get()));
  microphoneOffText_->setText(hud::qt(vm_.liveText.get()));
  refreshPlan();

  const auto alternatives = vm_.alternatives.get();
  const int selected = vm_.selectedIndex.get();
  if (selected >= 0 && static_cast<std::size_t>(selected) < alternatives.size()) {
    replyText_->setText(hud::qt(alternatives[static_cast<std::size_t>(selected)]));
  } else {
    replyText_->setText(alternatives.empty() ? QString() : hud::qt(alternatives.front()));
  }
  replyText_->setAccessibleDescription(replyText_->text());

  const bool writing = vm_.contextInputMode.get() == ContextInputMode::write;
  voiceModeChip_->setChecked(!writing);
  writeModeChip_->setChecked(writing);
  voiceInput_->setVisible(!writing);
  writeInput_->setVisible(writing);
  const QString intent = hud::qt(vm_.typedIntent.get());
  if (intentField_->text() != intent) intentField_->setText(intent);
  generateButton_->setEnabled(!intent.trimmed().isEmpty());
  errorNote_->setVisible(vm_.hadError.get() && current == State::idle);
}

void ActionTabView::refreshPlan() {
  const auto plan = vm_.actionPlan.get();
  if (plan == shownPlan_) return;
  shownPlan_ = plan;
  hud::discardAllLater(optionButtons_);
  planReading_->setText(plan ? hud::qt(plan->reading) : QString());
  planReading_->setAccessibleName(planReading_->text().isEmpty() ? QStringLiteral("Reading") : planReading_->text());
  planReading_->setVisible(plan && !plan->reading.empty());
  if (!plan) return;
  for (const ActionOption& option : plan->options) {
    auto* button = new PlanOptionButton(hud::qt(option.label), hud::qt(option.why), optionsLayout_->parentWidget());
    QObject::connect(button, &QPushButton::clicked, this,
                     [this, label = option.label] { vm_.onPickActionOption(label); });
    hud::addRow<QWidget>(optionsLayout_, button, optionButtons_);
  }
}

}  // namespace quillet::dictate
