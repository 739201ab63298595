#include "shell/qt/run_program.h"

#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <string_view>

#include "shell/ads_ini.h"
#include "shell/conversion.h"
#include "shell/qt/console_view.h"
#include "shell/qt/main_window.h"

namespace shell::qt {
namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A hidden option: writes a picture of the window as it opens, for the documentation.
constexpr std::string_view kScreenshotOption = "--screenshot";

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path ToPath(const QString& text) { return std::filesystem::path(text.toStdString()); }

bool WantsScreenshot(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == kScreenshotOption || arg.starts_with(std::string(kScreenshotOption) + "=")) return true;
  }
  return false;
}

struct Options {
  QCommandLineOption from{QStringLiteral("from"), QStringLiteral("Folder of the old release's tables."),
                          QStringLiteral("DIR")};
  QCommandLineOption to{QStringLiteral("to"),
                        QStringLiteral("Folder of the version 6.xx tables (default: from the settings file)."),
                        QStringLiteral("DIR")};
  QCommandLineOption settings{QStringLiteral("settings"),
                              QStringLiteral("The ads.ini to use instead of the one beside the program."),
                              QStringLiteral("FILE")};
  QCommandLineOption screenshot{QString::fromLatin1(kScreenshotOption.substr(2)),
                                QStringLiteral("Save a picture of the window to FILE."), QStringLiteral("FILE")};

  Options() { screenshot.setFlags(QCommandLineOption::HiddenFromHelp); }
};

void Describe(QCommandLineParser& parser, Options& options, const plans::Plan& plan) {
  parser.setApplicationDescription(
      ToQString(plan.applicationTitle) +
      QStringLiteral("\n\nWithout arguments the program opens its window. With --from it converts on the "
                     "terminal:\nexit status 0 when every table was converted, 1 when the run failed, 2 for a "
                     "usage error."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption(options.from);
  parser.addOption(options.to);
  parser.addOption(options.settings);
  parser.addOption(options.screenshot);
}

int UsageError(const QString& message) {
  const QString program = QCoreApplication::applicationName();
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(program), qPrintable(message),
               qPrintable(program));
  return kExitUsage;
}

std::filesystem::path SettingsFile(const QCommandLineParser& parser, const Options& options) {
  return parser.isSet(options.settings) ? ToPath(parser.value(options.settings)) : DefaultSettingsFile();
}

int RunWindow(const plans::Plan& plan, const std::filesystem::path& settings, const QString& screenshot) {
  MainWindow window(plan, settings);
  window.show();
  if (screenshot.isEmpty()) return QApplication::exec();
  QCoreApplication::processEvents();
  const bool saved = window.grab().save(screenshot);
  if (!saved) std::fprintf(stderr, "Unable to write to %s\n", qPrintable(screenshot));
  return saved ? kExitCompleted : kExitFailed;
}

int RunOnTerminal(const plans::Plan& plan, const QCommandLineParser& parser, const Options& options) {
  const std::string from = parser.value(options.from).toStdString();
  std::string to;
  if (parser.isSet(options.to)) {
    to = parser.value(options.to).toStdString();
  } else {
    to = PathToFromSetting(ReadDestinationSetting(SettingsFile(parser, options)));
  }
  ConsoleView view(from, to, stdout, stderr, isatty(STDERR_FILENO) == 1);
  RunOutcome outcome;
  bool closed;
  {
    Conversion conversion(plan, view);
    outcome = conversion.Convert();
    closed = conversion.Close();  // a failure to make the last records final fails the run too
  }
  view.Finish();
  return outcome == RunOutcome::kCompleted && closed ? kExitCompleted : kExitFailed;
}

}  // namespace

std::filesystem::path DefaultSettingsFile() {
  const QByteArray overridden = qgetenv(kSettingsEnvironmentVariable);
  if (!overridden.isEmpty()) return std::filesystem::path(overridden.toStdString());
  return ToPath(QCoreApplication::applicationDirPath()) / kSettingsFileName;
}

int RunProgram(const plans::Plan& plan, int argc, char** argv) {
  Options options;
  QCommandLineParser parser;

  if (argc <= 1 || WantsScreenshot(argc, argv)) {
    QApplication app(argc, argv);
    ApplyApplicationTitle(plan);
    QCoreApplication::setApplicationVersion(QStringLiteral(UPGRADE_VERSION));
    Describe(parser, options, plan);
    if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
    return RunWindow(plan, SettingsFile(parser, options), parser.value(options.screenshot));
  }

  // The terminal run needs no display, so no widget class is touched on this path.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(ToQString(plan.program));
  QCoreApplication::setApplicationVersion(QStringLiteral(UPGRADE_VERSION));
  Describe(parser, options, plan);
  if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
  if (parser.isSet(QStringLiteral("help"))) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return kExitCompleted;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                qPrintable(QCoreApplication::applicationVersion()));
    return kExitCompleted;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
  }
  if (!parser.isSet(options.from)) return UsageError(QStringLiteral("missing --from DIR"));
  return RunOnTerminal(plan, parser, options);
}

}  // namespace shell::qt
