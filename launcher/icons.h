#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarnwick {

inline constexpr int kIconSize = 32;  // a standard icon, as icon controls show it

QIcon ApplicationIcon();  // icon 136
QPixmap SuccessIcon();    // icon 150
QPixmap FailureIcon();    // icon 154

}  // namespace tarnwick
