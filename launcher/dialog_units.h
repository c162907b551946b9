#pragma once

#include <QFont>
#include <QRect>

namespace tarnwick {

// Dialog templates place controls in dialog units: a quarter of the font's average character
// width across, an eighth of its height down. Converting with the dialog's own font keeps every
// text inside its control whatever font the system substitutes.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

QRect DluRect(const DialogBaseUnits& units, int x, int y, int width, int height);
QSize DluSize(const DialogBaseUnits& units, int width, int height);

// A font whose character cell (ascent plus descent) is `cellHeight` pixels high.
QFont FontWithCellHeight(const QString& family, int cellHeight);

}  // namespace tarnwick
