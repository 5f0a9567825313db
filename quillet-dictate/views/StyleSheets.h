#pragma once

#include <QString>

#include "quillet-dictate/views/DesignTokens.h"

// Qt style sheets built from the design tokens, so that every window's buttons and fields look alike.
namespace quillet::dictate::design {

// A colour as a style sheet's rgba() value.
[[nodiscard]] QString css(Colour colour);

// The filled violet button of the one main action in a view.
[[nodiscard]] QString primaryButtonStyle();
// A quiet button on the raised surface colour.
[[nodiscard]] QString secondaryButtonStyle();
// A borderless button that shows its surface only under the pointer (tabs of a toolbar, icons).
[[nodiscard]] QString plainButtonStyle();
// A compact button inside a raised panel, one step lighter than the panel so that it still reads as a button there.
[[nodiscard]] QString raisedButtonStyle();
// A compact, checkable choice among several, the accent marking the current one.
[[nodiscard]] QString chipStyle();
// A rounded, raised panel that groups a few controls; `objectName` is the panel's, so that its children keep their
// own look.
[[nodiscard]] QString raisedPanelStyle(const QString& objectName);
// A scroll area that lies flat on the window's surface with a thin scroll bar.
[[nodiscard]] QString flatScrollAreaStyle();
// Single- and multi-line text fields.
[[nodiscard]] QString textFieldStyle();
// Labels in a text colour and a type style.
[[nodiscard]] QString labelStyle(Colour colour);

}  // namespace quillet::dictate::design
