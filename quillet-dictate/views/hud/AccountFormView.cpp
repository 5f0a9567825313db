#include "quillet-dictate/views/hud/AccountFormView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "quillet-dictate/hud/AccountAuthCard.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/HUDControls.h"

namespace quillet::dictate {

AccountFormView::AccountFormView(std::shared_ptr<AccountAuthCard> card, QWidget* parent)
    : QWidget(parent), card_(std::move(card)) {
  setAccessibleName(QStringLiteral("Account form"));
  auto* layout = hud::makeFlushLayout<QVBoxLayout>(this, design::spacing::s);
  title_ = hud::makeLabel({}, design::type::bodyStrong, design::colour::textPrimary, this);
  layout->addWidget(title_);

  email_ = hud::makeTextField(QStringLiteral("Email"), QStringLiteral("you@example.com"), this);
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  QObject::connect(email_, &QLineEdit::textEdited, this,
                   [this](const QString& text) { card_->setEmail(text.toStdString()); });
  password_ = hud::makeTextField(QStringLiteral("Password"), QStringLiteral("Password (8 or more characters)"), this);
  password_->setEchoMode(QLineEdit::Password);
  QObject::connect(password_, &QLineEdit::textEdited, this,
                   [this](const QString& text) { card_->setPassword(text.toStdString()); });
  for (auto* field : {email_, password_}) {
    QObject::connect(field, &QLineEdit::returnPressed, this, [this] { card_->submit(); });
    layout->addWidget(field);
  }

  submit_ = hud::makeButton(hud::ButtonKind::primary, {}, {}, this);
  QObject::connect(submit_, &QPushButton::clicked, this, [this] { card_->submit(); });
  layout->addWidget(submit_);

  error_ = hud::makeLabel({}, design::type::caption, design::colour::danger, this, QStringLiteral("Account error"));
  error_->setWordWrap(true);
  layout->addWidget(error_);

  auto* toggleRow = new QWidget(this);
  auto* toggleLayout = hud::makeFlushLayout<QHBoxLayout>(toggleRow, design::spacing::xs);
  togglePrompt_ = hud::makeLabel({}, design::type::caption, design::colour::textTertiary, toggleRow);
  toggle_ = hud::makeButton(hud::ButtonKind::plain, {}, {}, toggleRow);
  toggle_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 0; }"
                                        "QPushButton:hover { text-decoration: underline; }")
                             .arg(design::css(design::colour::brand)));
  toggle_->setFont(design::font(design::type::caption));
  QObject::connect(toggle_, &QPushButton::clicked, this, [this] { card_->toggleMode(); });
  toggleLayout->addWidget(togglePrompt_);
  toggleLayout->addWidget(toggle_);
  toggleLayout->addStretch(1);
  layout->addWidget(toggleRow);

  subscription_ = card_->observeChanges([this] { refresh(); });
  refresh();
}

void AccountFormView::refresh() {
  title_->setText(hud::qt(card_->title()));
  title_->setAccessibleName(title_->text());
  const QString email = hud::qt(card_->email());
  if (email_->text() != email) email_->setText(email);
  const QString password = hud::qt(card_->password());
  if (password_->text() != password) password_->setText(password);
  const bool working = card_->working();
  email_->setReadOnly(working);
  password_->setReadOnly(working);
  const QString submitLabel = hud::qt(card_->submitLabel());
  submit_->setText(working ? QStringLiteral("%1…").arg(submitLabel) : submitLabel);
  submit_->setAccessibleName(submitLabel);
  submit_->setEnabled(card_->canSubmit());
  const QString error = hud::qt(card_->errorMsg());
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  togglePrompt_->setText(hud::qt(card_->togglePrompt()));
  togglePrompt_->setAccessibleName(togglePrompt_->text());
  toggle_->setText(hud::qt(card_->toggleAction()));
  toggle_->setAccessibleName(toggle_->text());
  toggle_->setEnabled(!working);
}

}  // namespace quillet::dictate
