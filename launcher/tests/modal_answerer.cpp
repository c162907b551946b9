/*
 * Finds the active popup or modal window by polling, records in one line what it shows, and
 * answers it from a queue. A timer tick leads to Poll, which passes a new window to Handle. Handle
 * marks it, records it, takes the front reply and posts the answer as a separate event, which ends
 * in Choose for a menu and in Press for other windows. A reply must be queued before its window is
 * found, because an empty queue means cancel.
 */
#include "launcher/tests/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "launcher/resources.h"

namespace tarnwick::testing {
namespace {

// Dynamic property that marks a window as recorded, so that later ticks skip it while it is still
// open.
constexpr char kHandled[] = "answeredByTest";

QString IconName(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Critical:
      return "critical";
    case QMessageBox::Warning:
      return "warning";
    case QMessageBox::Information:
      return "information";
    case QMessageBox::Question:
      return "question";
    case QMessageBox::NoIcon:
      break;
  }
  return "no icon";
}

QString ButtonName(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return "OK";
    case QMessageBox::Cancel:
      return "Cancel";
    case QMessageBox::Retry:
      return "Retry";
    default:
      // Other buttons show as their hexadecimal value. A box without a default button gives
      // "default 0", since standardButton() returns NoButton for null.
      return QString::number(button, 16);
  }
}

QString Describe(QMessageBox* box) {
  QStringList buttons;
  for (QAbstractButton* b : box->buttons()) {
    buttons << ButtonName(box->standardButton(b));
  }
  // One multi-argument arg() call fills all the places at once, so a "%1" inside a title or text
  // is not replaced in turn.
  return QStringLiteral("box %1 | %2 | %3 | %4 | default %5 | %6")
      .arg(box->windowTitle(), box->text(), IconName(box->icon()), buttons.join(' '),
           ButtonName(box->standardButton(box->defaultButton())),
           box->parentWidget() != nullptr ? "owned" : "no owner");
}

// The texts a dialog shows, and which of its icon controls are visible.
QString Describe(QWidget* dialog) {
  QStringList parts{
      QStringLiteral("dialog %1 %2").arg(dialog->objectName(), dialog->windowTitle())};
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    // isHidden() tests the label's own hidden state, not whether its dialog is on screen.
    if (label->isHidden()) {
      continue;
    }
    parts << (label->pixmap().isNull() ? label->text() : "icon " + label->objectName());
  }
  return parts.join(" | ");
}

QString Describe(QMenu* menu) {
  QStringList items;
  for (QAction* action : menu->actions()) {
    items << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return "menu " + items.join(" | ");
}

// When the wanted button is not there, control falls through to reject() or close(), so that the
// window still gets an answer.
void Press(QWidget* dialog, QMessageBox::StandardButton button) {
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    if (QAbstractButton* b = box->button(button)) {
      b->click();
      return;
    }
  } else if (auto* ok = dialog->findChild<QPushButton*>(QString::number(kIdOk));
             ok != nullptr && button == QMessageBox::Ok) {
    ok->click();
    return;
  }
  if (auto* d = qobject_cast<QDialog*>(dialog)) {
    d->reject();
  } else {
    dialog->close();
  }
}

void Choose(QMenu* menu, const QString& item) {
  for (QAction* action : menu->actions()) {
    // The match is on the raw text, mnemonic ampersand included, as in "&About Tarnwick...".
    if (action->text() == item) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  menu->close();
}

}  // namespace

ModalAnswerer::ModalAnswerer() {
  // The ticks are delivered by whichever event loop is running, also the nested one of a modal
  // exec(), so a test blocked in such a call still gets its answer.
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
  timer_.start();
}

void ModalAnswerer::Poll() {
  // A popup is looked for first, because a menu opened over a modal dialog has to be answered
  // before that dialog.
  QWidget* window = QApplication::activePopupWidget();
  if (window == nullptr) {
    window = QApplication::activeModalWidget();
  }
  if (window != nullptr && window->isVisible() && !window->property(kHandled).toBool()) {
    Handle(window);
  }
}

void ModalAnswerer::Handle(QWidget* window) {
  // Marked before the answer is posted: another tick may come first and would use up a second
  // reply for the same window.
  window->setProperty(kHandled, true);
  auto* menu = qobject_cast<QMenu*>(window);
  auto* box = qobject_cast<QMessageBox*>(window);
  seen_ << (menu != nullptr ? Describe(menu) : box != nullptr ? Describe(box) : Describe(window));
  Reply reply{QMessageBox::Cancel, {}, {}};
  if (replies_.empty()) {
    seen_.last().prepend("UNEXPECTED ");
  } else {
    reply = replies_.front();
    replies_.pop();
  }
  // Answer from a fresh event: the answer may open the next window, whose own event loop must
  // still see this poll timer.
  QTimer::singleShot(0, window, [window, menu, reply] {
    if (reply.before) {
      reply.before();
    }
    if (menu != nullptr) {
      Choose(menu, reply.menuItem);
    } else {
      Press(window, reply.button);
    }
  });
}

}  // namespace tarnwick::testing
