#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <queue>

namespace tarnwick::testing {

// How to answer the next modal window: a message box gets `button`, a popup menu the item named
// `menuItem`, any other dialog its OK button. `before` runs first (e.g. to change the station).
struct Reply {
  QMessageBox::StandardButton button = QMessageBox::Ok;
  QString menuItem;
  std::function<void()> before;
};

// Watches for modal windows and popup menus while a test drives the launcher, writes down what
// each one showed and answers it from a queue. Windows nobody expected are cancelled, so a
// wrong flow ends instead of hanging, and shows up in seen().
class ModalAnswerer : public QObject {
  Q_OBJECT

 public:
  ModalAnswerer();

  void Queue(Reply reply) { replies_.push(std::move(reply)); }
  void Queue(QMessageBox::StandardButton button) { Queue(Reply{button, {}, {}}); }

  // One line per window, in order, e.g.
  //   "box Low Battery | <text> | critical | Retry Cancel | default Retry | no owner"
  //   "dialog 151 Tarnwick Tool | <text> | icon 154"
  const QStringList& seen() const { return seen_; }

 private:
  void Poll();
  void Handle(QWidget* window);

  QTimer timer_;
  std::queue<Reply> replies_;
  QStringList seen_;
};

}  // namespace tarnwick::testing
