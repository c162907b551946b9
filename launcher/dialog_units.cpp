/*
 * Converts dialog units to pixels for a given font, and finds the pixel size of a font that fits a
 * given cell height.
 */
#include "launcher/dialog_units.h"

#include <QFontMetrics>
#include <algorithm>

namespace tarnwick {
namespace {

// Adds half the denominator to round to nearest for non-negative values: 50 units at base 7 over 4
// give (350 + 2) / 4 = 88.
int MulDiv(int value, int numerator, int denominator) {
  return (value * numerator + denominator / 2) / denominator;
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Averages 52 letters in two steps, rounding the half up: a width of 395 gives 15, then (15 + 1)
  // / 2 = 8.
  return {(width / 26 + 1) / 2, metrics.height()};
}

QRect DluRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  return {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(width, units.x, 4),
          MulDiv(height, units.y, 8)};
}

QSize DluSize(const DialogBaseUnits& units, int width, int height) {
  return DluRect(units, 0, 0, width, height).size();
}

QFont FontWithCellHeight(const QString& family, int cellHeight) {
  QFont font(family);
  font.setWeight(QFont::Normal);
  const auto heightAt = [&font](int pixels) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
  };
  // Cell heights grow in uneven steps: take the largest size whose cell still fits.
  int pixels = cellHeight;
  while (pixels > 1 && heightAt(pixels) > cellHeight) {
    --pixels;
  }
  // Needed when the starting size already fits, since a larger one may fit too.
  while (heightAt(pixels + 1) <= cellHeight) {
    ++pixels;
  }
  font.setPixelSize(pixels);
  return font;
}

}  // namespace tarnwick
