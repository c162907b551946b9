/*
 * Builds the About box in code from a dialog template's measures: positions are given in dialog
 * units and turned into pixels through the base units of the dialog's font. Object names carry the
 * control numbers or short words, so children can be looked up by them.
 */
#include "launcher/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "launcher/dialog_units.h"
#include "launcher/icons.h"
#include "launcher/resources.h"

namespace tarnwick {
namespace {

QLabel* AddText(QWidget* parent, const char* text, const QRect& where) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  // QLabel otherwise guesses the format and could render text that looks like markup.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(where);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kIddAboutBox));
  setWindowTitle(QString::fromUtf8(kAboutCaption));
  setWindowIcon(ApplicationIcon());
  setFont(QFont(QStringLiteral("Microsoft Sans Serif"), 8));
  // The font has to be set first, since every size and position below scales with it.
  const DialogBaseUnits du = BaseUnitsOf(font());
  setFixedSize(DluSize(du, 199, 63));

  auto* icon = new QLabel(this);
  icon->setObjectName(QString::number(kIdrMainFrame));
  icon->setPixmap(ApplicationIcon().pixmap(kIconSize, kIconSize));
  // Only the corner is in dialog units; the icon keeps its pixel size.
  icon->setGeometry(QRect(DluRect(du, 13, 14, 0, 0).topLeft(), QSize(kIconSize, kIconSize)));

  // Dialog width less the left edge and a right margin of 7: 147 units.
  const int textWidth = 199 - 45 - 7;
  AddText(this, kAboutVersion, DluRect(du, 45, 14, textWidth, 8))->setObjectName("version");
  AddText(this, kAboutNotice, DluRect(du, 42, 26, 199 - 42 - 7, 8))->setObjectName("notice");

  auto* ok = new QPushButton(QString::fromUtf8(kOkButton), this);
  ok->setObjectName(QString::number(kIdOk));
  ok->setGeometry(DluRect(du, 113, 41, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tarnwick
