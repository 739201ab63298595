#pragma once
// The icon the six programs share: an old table sheet passing into a new one over the window's teal-to-grey
// gradient. Drawn in code at the sizes window managers and task bars ask for, so no image file ships.

#include <QIcon>

namespace shell::qt {

// REQUIRES: a QGuiApplication exists.
QIcon ProgramIcon();

}  // namespace shell::qt
