// The window of a Linux program, as the entry of the window module (window_module.h).

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/qt/main_window.h"
#include "shell/qt/window_module.h"

namespace shell::qt {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// While the application object starts, Qt's messages are held back: when it finds no display it
// warns, then ends the program with advice to reinstall it, which is wrong. Its first warning says why.
const plans::Plan* startingPlan = nullptr;
std::string firstWarning;
std::string heldBack;

void WhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    ReportNoDisplay(*startingPlan, firstWarning.empty() ? text.toStdString() : firstWarning, stderr);
    std::_Exit(kExitUsage);
  }
  if (firstWarning.empty()) firstWarning = text.toStdString();
  heldBack += qFormatLogMessage(type, context, text).toStdString() + "\n";
}

}  // namespace

int RunWindow(const plans::Plan& plan, int argc, char** argv, const ProgramOptions& options, store::FileSystem& files) {
  startingPlan = &plan;
  const QtMessageHandler before = qInstallMessageHandler(WhileStarting);
  QApplication app(argc, argv);
  qInstallMessageHandler(before);
  std::fputs(heldBack.c_str(), stderr);
  ApplyApplicationTitle(plan);
  QCoreApplication::setApplicationVersion(QStringLiteral(UPGRADE_VERSION));
  MainWindow window(plan, SettingsFile(options), files);
  window.show();
  if (!options.screenshot) return QApplication::exec();
  QCoreApplication::processEvents();
  const bool saved = window.grab().save(ToQString(*options.screenshot));
  if (!saved) std::fprintf(stderr, "Unable to write to %s\n", options.screenshot->c_str());
  return saved ? kExitCompleted : kExitFailed;
}

}  // namespace shell::qt
