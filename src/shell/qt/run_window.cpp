// The window of a Linux program, as the entry of the window module (window_module.h).

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

#include "shell/qt/main_window.h"
#include "shell/qt/window_module.h"

namespace shell::qt {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int RunWindow(const plans::Plan& plan, int argc, char** argv, const ProgramOptions& options) {
  QApplication app(argc, argv);
  ApplyApplicationTitle(plan);
  QCoreApplication::setApplicationVersion(QStringLiteral(UPGRADE_VERSION));
  MainWindow window(plan, SettingsFile(options));
  window.show();
  if (!options.screenshot) return QApplication::exec();
  QCoreApplication::processEvents();
  const bool saved = window.grab().save(ToQString(*options.screenshot));
  if (!saved) std::fprintf(stderr, "Unable to write to %s\n", options.screenshot->c_str());
  return saved ? kExitCompleted : kExitFailed;
}

}  // namespace shell::qt
