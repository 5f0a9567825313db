#pragma once

#include <QPointF>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

#include "common/runtime/ObserverList.h"
#include "quillet-dictate/hud/HUDTab.h"
#include "quillet-dictate/views/DesignTokens.h"

class QPushButton;

namespace quillet::dictate {

class HUDIconButton;
class VoiceVM;

// The top strip of the HUD: the handle the user drags the window by, the three tabs, and the history, settings and
// close buttons.
class HUDHeader : public QWidget {
 public:
  static constexpr int kHeight = design::control::height + design::spacing::l + design::spacing::xs;

  explicit HUDHeader(VoiceVM& vm, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refresh();

  VoiceVM& vm_;
  std::map<HUDTab, QPushButton*> tabs_;
  HUDIconButton* historyButton_ = nullptr;
  HUDIconButton* settingsButton_ = nullptr;
  // Where on the screen the drag began, in logical points; unset while no drag runs.
  std::optional<QPointF> dragStart_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quillet::dictate
