#pragma once
// The shared look's colours (shell/window_form.h) as Qt takes them.

#include <QColor>
#include <QString>

#include "shell/window_form.h"

namespace shell::qt {

inline QColor ToQColor(look::Colour colour) { return QColor(colour.red, colour.green, colour.blue); }

// "#RRGGBB", for style sheets.
inline QString StyleColour(look::Colour colour) {
  return QString::asprintf("#%02X%02X%02X", colour.red, colour.green, colour.blue);
}

}  // namespace shell::qt
