#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/runtime/ObserverList.h"
#include "quillet-dictate/history/VoiceHistoryItem.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillet::dictate {

class VoiceHistoryStore;
class VoiceVM;

// The history panel: the last texts inserted or copied, newest first, each with its time and how it was made, to
// insert, copy or remove; and clearing the whole list.
class HistoryView : public QWidget {
 public:
  // `copyText` puts a text on the clipboard.
  HistoryView(VoiceVM& vm, VoiceHistoryStore& history, std::function<void(const std::string&)> copyText,
              QWidget* parent = nullptr);

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  // One row of the list and the entry it shows.
  struct Row {
    VoiceHistoryItem item;
    QWidget* panel = nullptr;
    QLabel* text = nullptr;
    QLabel* meta = nullptr;  // when the entry was made, and how
  };

  // Adds an empty row at the end of the list.
  Row& buildRow();
  void fill(Row& row, const VoiceHistoryItem& item);
  void rebuild(const std::vector<VoiceHistoryItem>& items);
  void setClearArmed(bool armed);

  VoiceVM& vm_;
  VoiceHistoryStore& history_;
  std::function<void(const std::string&)> copyText_;
  QPushButton* clearButton_ = nullptr;
  // Clearing asks once more before it empties the list, since nothing brings it back.
  bool clearArmed_ = false;
  QLabel* emptyNote_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
  Subscription subscription_;
};

}  // namespace quillet::dictate
