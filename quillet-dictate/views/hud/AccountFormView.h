#pragma once

#include <QWidget>

#include <memory>

#include "common/runtime/ObserverList.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet::dictate {

class AccountAuthCard;

// The account form: e-mail and password, the sign-in or sign-up action, the sentence under it when it failed, and the
// switch between signing in and creating an account.
class AccountFormView : public QWidget {
 public:
  explicit AccountFormView(std::shared_ptr<AccountAuthCard> card, QWidget* parent = nullptr);

 private:
  void refresh();

  std::shared_ptr<AccountAuthCard> card_;
  QLabel* title_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* submit_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* togglePrompt_ = nullptr;
  QPushButton* toggle_ = nullptr;
  Subscription subscription_;
};

}  // namespace quillet::dictate
