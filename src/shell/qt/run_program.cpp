// The program entry on Linux: the Qt window without arguments, the shared command line otherwise.

#include "shell/run_program.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

#include "entry/program_entry.h"
#include "shell/command_line.h"
#include "shell/qt/main_window.h"

namespace shell {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool WantsScreenshot(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--screenshot" || arg.starts_with("--screenshot=")) return true;
  }
  return false;
}

int RunWindow(const plans::Plan& plan, int argc, char** argv, const ProgramOptions& options) {
  QApplication app(argc, argv);
  qt::ApplyApplicationTitle(plan);
  QCoreApplication::setApplicationVersion(QStringLiteral(UPGRADE_VERSION));
  qt::MainWindow window(plan, SettingsFile(options));
  window.show();
  if (!options.screenshot) return QApplication::exec();
  QCoreApplication::processEvents();
  const bool saved = window.grab().save(ToQString(*options.screenshot));
  if (!saved) std::fprintf(stderr, "Unable to write to %s\n", options.screenshot->c_str());
  return saved ? kExitCompleted : kExitFailed;
}

}  // namespace

int RunProgram(const plans::Plan& plan, int argc, char** argv) {
  const std::vector<std::string> args = entry::Utf8Arguments(argc, argv);
  if (args.empty() || WantsScreenshot(args)) {
    ProgramOptions options;
    try {
      options = ParseArguments(plan, args);
    } catch (const UsageError& e) {
      return ReportUsageError(plan, e.what(), stderr);
    }
    return RunWindow(plan, argc, argv, options);
  }
  // The terminal run needs no display, so no Qt class is touched on this path.
  return RunCommandLine(plan, args, Terminal{stdout, stderr, entry::IsTerminal(stderr)});
}

}  // namespace shell
