/*
 * Shows one modal message box and blocks until it is answered, decoding its texts as UTF-8.
 */
#include "launcher/message_box.h"

namespace tarnwick {

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                           const char* caption, const char* text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, QString::fromUtf8(caption), QString::fromUtf8(text), buttons, owner);
  // Keeps Qt from detecting markup in the text and rendering it as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace tarnwick
