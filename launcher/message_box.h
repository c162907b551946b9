#pragma once

#include <QMessageBox>

namespace tarnwick {

// A modal message box with a fixed caption, text, icon and buttons; `owner` may be null (a box
// of its own on the desktop). Returns the button pressed (Escape or closing gives Cancel when
// the box has one).
QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                           const char* caption, const char* text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

}  // namespace tarnwick
