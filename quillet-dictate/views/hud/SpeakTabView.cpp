#include "quillet-dictate/views/hud/SpeakTabView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "quillet-dictate/hud/RewriteLabels.h"
#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/DictationPreferences.h"
#include "quillet-dictate/views/hud/HUDControls.h"
#include "quillet-dictate/views/hud/HUDIconButton.h"

namespace quillet::dictate {

namespace {

constexpr int kStatusDotSize = design::spacing::s;
// Room for the row captions, so that the chips of both rewrite rows line up.
constexpr int kRowCaptionWidth = 2 * design::spacing::xxl + design::spacing::l;
constexpr int kMinimumTranscriptHeight = 3 * design::spacing::xxl;

// The name the versions row gives the alternative at `index`: the result itself, then each rewrite by its label.
QString versionLabel(std::size_t index, const std::vector<std::string>& altLabels) {
  if (index == 0) return QStringLiteral("Original");
  if (index - 1 < altLabels.size()) return hud::qt(altLabels[index - 1]);
  return QStringLiteral("Version %1").arg(index + 1);
}

// A template's label without the "AI · " every template shares; the row caption says it once.
QString shortTemplateLabel(AIPromptTemplate promptTemplate) {
  const QString label = hud::qt(kAIPromptTemplateLabels.rawValue(promptTemplate));
  const qsizetype dot = label.indexOf(QChar(0x00B7));
  return dot < 0 ? label : label.mid(dot + 1).trimmed();
}

void paintDot(QWidget* dot, design::Colour colour) {
  dot->setStyleSheet(
      QStringLiteral("background: %1; border-radius: %2px;").arg(design::css(colour)).arg(kStatusDotSize / 2));
}

}  // namespace

SpeakTabView::SpeakTabView(VoiceVM& vm, SettingsManager& settings, QWidget* parent)
    : QWidget(parent), vm_(vm), settings_(settings) {
  setAccessibleName(QStringLiteral("Speak"));
  auto* layout = hud::makeTabLayout(this);
  layout->addWidget(buildStatusRow());
  layout->addWidget(buildTranscript(), 1);
  versionsRow_ = new QWidget(this);
  versionsRow_->setAccessibleName(QStringLiteral("Versions"));
  versionsLayout_ = hud::makeFlushLayout<QHBoxLayout>(versionsRow_, design::spacing::s);
  versionsLayout_->addWidget(hud::makeRowCaption(QStringLiteral("Versions"), kRowCaptionWidth, versionsRow_));
  versionsLayout_->addStretch(1);
  layout->addWidget(versionsRow_);
  layout->addWidget(buildRewriteRow());
  layout->addWidget(buildTemplateRow());
  layout->addWidget(buildPromptRow());
  layout->addWidget(buildActionBar());

  hud::watch(
      subscriptions_, [this] { refresh(); }, vm_.isRecording, vm_.isWorking, vm_.liveText, vm_.alternatives,
      vm_.altLabels, vm_.selectedIndex, vm_.connState, vm_.micDenied, vm_.hadError, vm_.showPromptField,
      vm_.customPrompt, vm_.autoInsert, vm_.currentMode, vm_.currentAITemplate, vm_.isUsingAIPrompt, vm_.smartMode,
      vm_.isRecordingCustomPrompt);
  refresh();
}

QWidget* SpeakTabView::buildStatusRow() {
  auto* row = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(row, design::spacing::s);
  statusDot_ = new QWidget(row);
  statusDot_->setAttribute(Qt::WA_StyledBackground);
  statusDot_->setFixedSize(kStatusDotSize, kStatusDotSize);
  statusLabel_ = hud::makeLabel({}, design::type::label, design::colour::textSecondary, row);
  layout->addWidget(statusDot_);
  layout->addWidget(statusLabel_);
  layout->addStretch(1);
  autoInsertChip_ =
      hud::makeButton(hud::ButtonKind::chip, QStringLiteral("Auto-insert"), QStringLiteral("Auto-insert"), row);
  autoInsertChip_->setToolTip(QStringLiteral("Insert results into the field without waiting"));
  QObject::connect(autoInsertChip_, &QPushButton::clicked, this,
                   [this](bool on) { setAutoInsertPreference(vm_, settings_, on); });
  smartModeChip_ = hud::makeButton(hud::ButtonKind::chip, QStringLiteral("Smart"), QStringLiteral("Smart mode"), row);
  smartModeChip_->setToolTip(QStringLiteral("Use the AI prompt in editors and assistants"));
  QObject::connect(smartModeChip_, &QPushButton::clicked, this,
                   [this](bool on) { setSmartModePreference(vm_, settings_, on); });
  layout->addWidget(autoInsertChip_);
  layout->addWidget(smartModeChip_);
  return row;
}

QWidget* SpeakTabView::buildTranscript() {
  const auto transcript =
      hud::makeScrollingTextPanel(QStringLiteral("transcriptPanel"), QStringLiteral("Transcript"), this);
  transcript.panel->setMinimumHeight(kMinimumTranscriptHeight);
  transcript_ = transcript.text;
  return transcript.panel;
}

QWidget* SpeakTabView::buildRewriteRow() {
  auto* row = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(row, design::spacing::s);
  layout->addWidget(hud::makeRowCaption(QStringLiteral("Rewrite"), kRowCaptionWidth, row));
  const auto describe = [](CleanupMode mode) {
    const QString label = hud::qt(kCleanupModeLabels.rawValue(mode));
    return hud::ChipLabel{label, QStringLiteral("Rewrite: %1").arg(label)};
  };
  modeChips_ = hud::addChoiceChips(layout, kCleanupModeLabels.allCases(), describe, this, [this](CleanupMode mode) {
    vm_.isUsingAIPrompt.set(false);
    vm_.currentMode.set(mode);
    // A custom rewrite needs the user's instruction first: the chip opens its field instead of running.
    if (mode == CleanupMode::custom) {
      vm_.showPromptField.set(true);
    } else {
      vm_.onCleanup(mode);
    }
    refresh();
  });
  return row;
}

QWidget* SpeakTabView::buildTemplateRow() {
  auto* row = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(row, design::spacing::s);
  layout->addWidget(hud::makeRowCaption(QStringLiteral("AI prompt"), kRowCaptionWidth, row));
  const auto describe = [](AIPromptTemplate promptTemplate) {
    return hud::ChipLabel{shortTemplateLabel(promptTemplate),
                          hud::qt(kAIPromptTemplateLabels.rawValue(promptTemplate))};
  };
  templateChips_ = hud::addChoiceChips(layout, kAIPromptTemplateLabels.allCases(), describe, this,
                                       [this](AIPromptTemplate promptTemplate) {
                                         vm_.isUsingAIPrompt.set(true);
                                         vm_.currentAITemplate.set(promptTemplate);
                                         vm_.onAITemplate(promptTemplate);
                                         refresh();
                                       });
  return row;
}

QWidget* SpeakTabView::buildPromptRow() {
  promptRow_ = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(promptRow_, design::spacing::s);
  promptField_ = hud::makeTextField(QStringLiteral("Custom instruction"),
                                    QStringLiteral("Tell the AI how to rewrite it…"), promptRow_);
  QObject::connect(promptField_, &QLineEdit::textEdited, this,
                   [this](const QString& text) { vm_.customPrompt.set(text.toStdString()); });
  QObject::connect(promptField_, &QLineEdit::returnPressed, this, [this] { submitCustomPrompt(); });
  promptMic_ = new HUDIconButton(VectorIconShape::microphone, QStringLiteral("Speak instruction"),
                                 design::control::height, promptRow_);
  promptMic_->setCheckable(true);
  QObject::connect(promptMic_, &QToolButton::clicked, this, [this] {
    vm_.onCustomPromptMic();
    refresh();
  });
  auto* apply = hud::makeButton(hud::ButtonKind::primary, QStringLiteral("Apply"), QStringLiteral("Apply instruction"),
                                promptRow_);
  QObject::connect(apply, &QPushButton::clicked, this, [this] { submitCustomPrompt(); });
  auto* close = new HUDIconButton(VectorIconShape::cross, QStringLiteral("Close instruction"), design::control::height,
                                  promptRow_);
  QObject::connect(close, &QToolButton::clicked, this, [this] { vm_.showPromptField.set(false); });
  layout->addWidget(promptField_, 1);
  layout->addWidget(promptMic_);
  layout->addWidget(apply);
  layout->addWidget(close);
  return promptRow_;
}

QWidget* SpeakTabView::buildActionBar() {
  auto* bar = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(bar, design::spacing::s);
  layout->setContentsMargins(0, design::spacing::xs, 0, 0);
  recordButton_ = new HUDIconButton(VectorIconShape::microphone, QStringLiteral("Start dictation"),
                                    design::control::roundButton, bar);
  QObject::connect(recordButton_, &QToolButton::clicked, this, [this] {
    if (vm_.isRecording.get()) {
      vm_.onStop();
    } else {
      vm_.onStartSpeak();
    }
  });
  recordCaption_ = hud::makeLabel({}, design::type::label, design::colour::textSecondary, bar);
  generateButton_ =
      hud::makeButton(hud::ButtonKind::secondary, QStringLiteral("Generate"), QStringLiteral("Generate"), bar);
  generateButton_->setToolTip(QStringLiteral("Rewrite with the selected mode or template"));
  QObject::connect(generateButton_, &QPushButton::clicked, this, [this] { vm_.onGenerate(); });
  copyButton_ = hud::makeButton(hud::ButtonKind::secondary, QStringLiteral("Copy"), QStringLiteral("Copy"), bar);
  QObject::connect(copyButton_, &QPushButton::clicked, this, [this] { vm_.onCopy(); });
  insertButton_ = hud::makeButton(hud::ButtonKind::primary, QStringLiteral("Insert"), QStringLiteral("Insert"), bar);
  insertButton_->setToolTip(QStringLiteral("Insert into the field (Return)"));
  QObject::connect(insertButton_, &QPushButton::clicked, this, [this] { vm_.onInsert(); });
  layout->addWidget(recordButton_);
  layout->addWidget(recordCaption_);
  layout->addStretch(1);
  layout->addWidget(generateButton_);
  layout->addWidget(copyButton_);
  layout->addWidget(insertButton_);
  return bar;
}

void SpeakTabView::submitCustomPrompt() { vm_.onCustomPrompt(promptField_->text().toStdString()); }

void SpeakTabView::refresh() {
  const bool recording = vm_.isRecording.get();
  const bool working = vm_.isWorking.get();
  const bool failed = vm_.hadError.get() || vm_.micDenied.get();
  const auto alternatives = vm_.alternatives.get();
  const int selected = vm_.selectedIndex.get();
  const bool hasResult = !alternatives.empty();

  // Status: what the session is doing now.
  design::Colour dot = design::colour::textTertiary;
  QString status = QStringLiteral("Ready");
  if (recording) {
    dot = design::colour::recording;
    status = vm_.connState.get() == ConnState::connecting ? QStringLiteral("Connecting") : QStringLiteral("Recording");
  } else if (vm_.isRecordingCustomPrompt.get()) {
    dot = design::colour::recording;
    status = QStringLiteral("Recording instruction");
  } else if (working) {
    dot = design::colour::brand;
    status = QStringLiteral("Working…");
  } else if (vm_.micDenied.get()) {
    dot = design::colour::danger;
    status = QStringLiteral("Microphone off");
  } else if (failed || vm_.connState.get() == ConnState::error) {
    dot = design::colour::danger;
    status = QStringLiteral("Something went wrong");
  } else if (hasResult) {
    dot = design::colour::success;
    status = QStringLiteral("Ready to insert");
  }
  paintDot(statusDot_, dot);
  statusLabel_->setText(status);
  statusLabel_->setAccessibleName(status);
  autoInsertChip_->setChecked(vm_.autoInsert.get());
  smartModeChip_->setChecked(vm_.smartMode.get());

  // The transcript: an error message, the chosen version of a result, or the live text.
  QString text;
  design::Colour ink = design::colour::textPrimary;
  if (failed) {
    text = hud::qt(vm_.liveText.get());
    ink = design::colour::danger;
  } else if (hasResult && selected >= 0 && static_cast<std::size_t>(selected) < alternatives.size()) {
    text = hud::qt(alternatives[static_cast<std::size_t>(selected)]);
  } else {
    text = hud::qt(vm_.liveText.get());
  }
  if (text.isEmpty()) {
    text = QStringLiteral("Tap the microphone and start speaking.");
    ink = design::colour::textTertiary;
  }
  transcript_->setText(text);
  transcript_->setAccessibleDescription(text);
  hud::setLabelColour(transcript_, ink);

  refreshVersions();

  const bool usingTemplate = vm_.isUsingAIPrompt.get();
  for (const auto& [mode, chip] : modeChips_) chip->setChecked(!usingTemplate && mode == vm_.currentMode.get());
  for (const auto& [promptTemplate, chip] : templateChips_) {
    chip->setChecked(usingTemplate && promptTemplate == vm_.currentAITemplate.get());
  }

  promptRow_->setVisible(vm_.showPromptField.get());
  const QString prompt = hud::qt(vm_.customPrompt.get());
  if (promptField_->text() != prompt) promptField_->setText(prompt);
  promptMic_->setChecked(vm_.isRecordingCustomPrompt.get());
  promptMic_->setFill(vm_.isRecordingCustomPrompt.get() ? std::optional(design::colour::recording) : std::nullopt);

  recordButton_->setIcon(recording ? VectorIconShape::stop : VectorIconShape::microphone);
  recordButton_->setFill(recording ? design::colour::recording : design::colour::brand);
  const QString recordName = recording ? QStringLiteral("Stop recording") : QStringLiteral("Start dictation");
  recordButton_->setAccessibleName(recordName);
  recordButton_->setToolTip(recording ? QStringLiteral("Stop and transcribe (Return)") : recordName);
  recordCaption_->setText(recording ? QStringLiteral("Tap to stop") : QStringLiteral("Tap to speak"));
  recordCaption_->setAccessibleName(recordCaption_->text());

  generateButton_->setEnabled(!recording);
  copyButton_->setEnabled(hasResult && !recording);
  insertButton_->setEnabled(hasResult && !recording);
}

void SpeakTabView::refreshVersions() {
  const auto alternatives = vm_.alternatives.get();
  const auto labels = vm_.altLabels.get();
  if (alternatives != shownAlternatives_ || labels != shownLabels_) {
    shownAlternatives_ = alternatives;
    shownLabels_ = labels;
    hud::discardAllLater(versionChips_);
    for (std::size_t index = 0; index < alternatives.size(); ++index) {
      const QString label = versionLabel(index, labels);
      auto* chip =
          hud::makeButton(hud::ButtonKind::chip, label, QStringLiteral("Version: %1").arg(label), versionsRow_);
      chip->setToolTip(hud::qt(alternatives[index]));
      QObject::connect(chip, &QPushButton::clicked, this, [this, index] {
        vm_.selectedIndex.set(static_cast<int>(index));
        refresh();
      });
      hud::addRow(versionsLayout_, chip, versionChips_);
    }
  }
  // A single version is the result itself: there is nothing to choose between.
  versionsRow_->setVisible(alternatives.size() > 1);
  const int selected = vm_.selectedIndex.get();
  for (std::size_t index = 0; index < versionChips_.size(); ++index) {
    versionChips_[index]->setChecked(static_cast<int>(index) == selected);
  }
}

}  // namespace quillet::dictate
