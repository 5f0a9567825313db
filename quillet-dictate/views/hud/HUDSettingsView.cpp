#include "quillet-dictate/views/hud/HUDSettingsView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "quillet-dictate/hud/SettingsView.h"
#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/AccountFormView.h"
#include "quillet-dictate/views/hud/DictationPreferences.h"
#include "quillet-dictate/views/hud/HUDControls.h"
#include "quillet-dictate/views/hud/HUDSwitch.h"

namespace quillet::dictate {

namespace {

QString writingStyleTitle(WritingStyle style) {
  switch (style) {
    case WritingStyle::originalVoice:
      return QStringLiteral("Original voice");
    case WritingStyle::clear:
      return QStringLiteral("Clear");
    case WritingStyle::professional:
      return QStringLiteral("Professional");
    case WritingStyle::casual:
      return QStringLiteral("Casual");
    case WritingStyle::concise:
      return QStringLiteral("Concise");
  }
  return {};
}

QString checkTriggerTitle(CheckTrigger trigger) {
  switch (trigger) {
    case CheckTrigger::manual:
      return QStringLiteral("Manual");
    case CheckTrigger::onPause500ms:
      return QStringLiteral("0.5 s");
    case CheckTrigger::onPause800ms:
      return QStringLiteral("0.8 s");
    case CheckTrigger::onPause2s:
      return QStringLiteral("2 s");
    case CheckTrigger::onPause5s:
      return QStringLiteral("5 s");
  }
  return {};
}

// A titled group of settings on the raised surface.
QFrame* makeSection(const QString& title, QWidget* parent, QVBoxLayout** body) {
  auto* section = hud::makeRaisedPanel(QStringLiteral("settingsSection"), parent);
  section->setAccessibleName(title);
  *body = new QVBoxLayout(section);
  (*body)->setContentsMargins(design::spacing::m, design::spacing::m, design::spacing::m, design::spacing::m);
  (*body)->setSpacing(design::spacing::s);
  (*body)->addWidget(hud::makeLabel(title, design::type::label, design::colour::textSecondary, section));
  return section;
}

// A setting's name, a line on what it does, and its switch at the right.
QWidget* makeSwitchRow(const QString& title, const QString& detail, HUDSwitch* control, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(row, design::spacing::m);
  auto* texts = new QWidget(row);
  auto* textsLayout = hud::makeFlushLayout<QVBoxLayout>(texts, 0);
  textsLayout->addWidget(hud::makeLabel(title, design::type::body, design::colour::textPrimary, texts));
  textsLayout->addWidget(hud::makeLabel(detail, design::type::caption, design::colour::textTertiary, texts));
  layout->addWidget(texts, 1);
  control->setParent(row);
  control->setAccessibleDescription(detail);
  layout->addWidget(control, 0, Qt::AlignVCenter);
  return row;
}

// A caption above a row of chips, one per choice, named "<namePrefix>: <title>"; see hud::addChoiceChips.
template <class Choices, class Title, class Pick>
QWidget* makeChipRow(const QString& caption, const Choices& choices, Title title, const QString& namePrefix,
                     QWidget* parent, Pick pick, std::map<std::ranges::range_value_t<Choices>, QPushButton*>& chips) {
  auto* row = new QWidget(parent);
  auto* layout = hud::makeFlushLayout<QVBoxLayout>(row, design::spacing::xs);
  if (!caption.isEmpty()) {
    layout->addWidget(hud::makeLabel(caption, design::type::caption, design::colour::textTertiary, row));
  }
  auto* chipsRow = new QWidget(row);
  auto* chipsLayout = hud::makeFlushLayout<QHBoxLayout>(chipsRow, design::spacing::xs);
  const auto describe = [&title, &namePrefix](auto choice) {
    const QString text = title(choice);
    return hud::ChipLabel{text, QStringLiteral("%1: %2").arg(namePrefix, text)};
  };
  chips = hud::addChoiceChips(chipsLayout, choices, describe, parent, pick);
  layout->addWidget(chipsRow);
  return row;
}

}  // namespace

HUDSettingsView::HUDSettingsView(VoiceVM& vm, SettingsManager& settings, std::shared_ptr<AccountAuthCard> accountCard,
                                 std::function<void()> signOut, QWidget* parent)
    : QWidget(parent), vm_(vm), settings_(settings), signOut_(std::move(signOut)) {
  setAccessibleName(QStringLiteral("Settings"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(design::spacing::l, design::spacing::m, design::spacing::xs, design::spacing::l);
  auto* scroll = hud::makeFlatScrollArea(this);
  auto* content = new QWidget(scroll);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, design::spacing::m - design::spacing::xs, 0);
  layout->setSpacing(design::spacing::m);
  layout->addWidget(
      hud::makeLabel(QStringLiteral("Settings"), design::type::title, design::colour::textPrimary, content));
  layout->addWidget(buildDictationSection());
  layout->addWidget(buildAccountSection(std::move(accountCard)));
  layout->addWidget(buildWritingStyleSection());
  layout->addWidget(buildGrammarSection());
  layout->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll);

  hud::watch(
      subscriptions_, [this] { refresh(); }, settings_.supabaseAccessToken, settings_.writingStyle,
      settings_.checkTrigger, settings_.grammarEnabled, settings_.showCapsuleAutomatically, settings_.voiceAutoInsert,
      settings_.voiceSmartMode, vm_.autoInsert, vm_.smartMode);
  refresh();
}

QWidget* HUDSettingsView::buildDictationSection() {
  QVBoxLayout* body = nullptr;
  auto* section = makeSection(QStringLiteral("Dictation"), this, &body);
  autoInsertSwitch_ = new HUDSwitch(QStringLiteral("Auto-insert drafts"));
  QObject::connect(autoInsertSwitch_, &QAbstractButton::clicked, this,
                   [this](bool on) { setAutoInsertPreference(vm_, settings_, on); });
  body->addWidget(makeSwitchRow(QStringLiteral("Auto-insert drafts"),
                                QStringLiteral("Put each result straight into the field."), autoInsertSwitch_,
                                section));
  smartModeSwitch_ = new HUDSwitch(QStringLiteral("Smart mode"));
  QObject::connect(smartModeSwitch_, &QAbstractButton::clicked, this,
                   [this](bool on) { setSmartModePreference(vm_, settings_, on); });
  body->addWidget(makeSwitchRow(QStringLiteral("Smart mode"),
                                QStringLiteral("Use the AI prompt in code editors and assistants."), smartModeSwitch_,
                                section));
  capsuleSwitch_ = new HUDSwitch(QStringLiteral("Show capsule automatically"));
  QObject::connect(capsuleSwitch_, &QAbstractButton::clicked, this,
                   [this](bool on) { settings_.showCapsuleAutomatically.set(on); });
  body->addWidget(makeSwitchRow(QStringLiteral("Show capsule automatically"),
                                QStringLiteral("Show the microphone capsule beside text fields."), capsuleSwitch_,
                                section));
  return section;
}

QWidget* HUDSettingsView::buildWritingStyleSection() {
  QVBoxLayout* body = nullptr;
  auto* section = makeSection(QStringLiteral("Writing style"), this, &body);
  body->addWidget(makeChipRow(
      {}, kWritingStyleRawValues.allCases(), writingStyleTitle, QStringLiteral("Writing style"), section,
      [this](WritingStyle style) {
        settings_.writingStyle.set(style);
        refresh();
      },
      writingStyleChips_));
  writingStyleSubtitle_ = hud::makeLabel({}, design::type::caption, design::colour::textTertiary, section);
  writingStyleSubtitle_->setWordWrap(true);
  body->addWidget(writingStyleSubtitle_);
  return section;
}

QWidget* HUDSettingsView::buildGrammarSection() {
  QVBoxLayout* body = nullptr;
  auto* section = makeSection(QStringLiteral("Grammar"), this, &body);
  grammarSwitch_ = new HUDSwitch(QStringLiteral("Check grammar"));
  QObject::connect(grammarSwitch_, &QAbstractButton::clicked, this,
                   [this](bool on) { settings_.grammarEnabled.set(on); });
  body->addWidget(makeSwitchRow(QStringLiteral("Check grammar"),
                                QStringLiteral("Underline issues in the field you type in."), grammarSwitch_, section));
  body->addWidget(makeChipRow(
      QStringLiteral("Check after a pause of"), kCheckTriggerRawValues.allCases(), checkTriggerTitle,
      QStringLiteral("Check after"), section,
      [this](CheckTrigger trigger) {
        settings_.checkTrigger.set(trigger);
        refresh();
      },
      checkTriggerChips_));
  return section;
}

QWidget* HUDSettingsView::buildAccountSection(std::shared_ptr<AccountAuthCard> accountCard) {
  QVBoxLayout* body = nullptr;
  auto* section = makeSection(QStringLiteral("Account"), this, &body);
  signedInRow_ = new QWidget(section);
  auto* rowLayout = hud::makeFlushLayout<QHBoxLayout>(signedInRow_, design::spacing::m);
  signedInText_ = hud::makeLabel({}, design::type::body, design::colour::textPrimary, signedInRow_);
  rowLayout->addWidget(signedInText_, 1);
  auto* signOutButton =
      hud::makeButton(hud::ButtonKind::raised, QStringLiteral("Sign out"), QStringLiteral("Sign out"), signedInRow_);
  QObject::connect(signOutButton, &QPushButton::clicked, this, [this] {
    if (signOut_) signOut_();
  });
  rowLayout->addWidget(signOutButton);
  body->addWidget(signedInRow_);
  if (accountCard) {
    accountForm_ = new AccountFormView(std::move(accountCard), section);
    body->addWidget(accountForm_);
  } else {
    signedOutNote_ = hud::makeLabel(QStringLiteral("Not signed in. Sign in from Quillet to use the AI features."),
                                    design::type::caption, design::colour::textTertiary, section);
    signedOutNote_->setWordWrap(true);
    body->addWidget(signedOutNote_);
  }
  return section;
}

void HUDSettingsView::refresh() {
  const std::string token = settings_.supabaseAccessToken.get();
  const bool signedIn = !token.empty();
  signedInRow_->setVisible(signedIn);
  signedInText_->setText(hud::qt(SettingsView::signedInRowText(token)));
  signedInText_->setAccessibleName(signedInText_->text());
  if (accountForm_ != nullptr) accountForm_->setVisible(!signedIn);
  if (signedOutNote_ != nullptr) signedOutNote_->setVisible(!signedIn);

  autoInsertSwitch_->setChecked(vm_.autoInsert.get());
  smartModeSwitch_->setChecked(vm_.smartMode.get());
  capsuleSwitch_->setChecked(settings_.showCapsuleAutomatically.get());
  grammarSwitch_->setChecked(settings_.grammarEnabled.get());

  const WritingStyle style = settings_.writingStyle.get();
  for (const auto& [candidate, chip] : writingStyleChips_) chip->setChecked(candidate == style);
  writingStyleSubtitle_->setText(hud::qt(subtitle(style)));
  writingStyleSubtitle_->setAccessibleName(writingStyleSubtitle_->text());
  const CheckTrigger trigger = settings_.checkTrigger.get();
  for (const auto& [candidate, chip] : checkTriggerChips_) {
    chip->setChecked(candidate == trigger);
    chip->setEnabled(settings_.grammarEnabled.get());
  }
}

}  // namespace quillet::dictate
