#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>

#include "entry/program_entry.h"
#include "shell/ads_ini.h"
#include "shell/check.h"
#include "shell/check_print.h"
#include "shell/console_view.h"
#include "shell/conversion.h"
#include "shell/setting_note.h"
#include "store/utf8_path.h"

#ifndef UPGRADE_VERSION
#define UPGRADE_VERSION "0"
#endif

namespace shell {
namespace {

// One description of the options serves parsing and the help text.
void Describe(CLI::App& app, ProgramOptions& options, const plans::Plan& plan) {
  app.name(std::string(plan.program));
  app.description(std::string(plan.applicationTitle) +
                  "\n\nWithout arguments the program opens its window. With --from it converts on the "
                  "terminal:\nexit status 0 when every table was converted, 1 when the run failed, 2 for a "
                  "usage error, 3 when every table was converted but the output could not all be written.");
  app.set_help_flag();
  app.add_flag("-h,--help", options.help, "Displays help on commandline options.");
  app.add_flag("-v,--version", options.version, "Displays version information.");
  app.add_option("--from", options.from, "Folder of the old release's tables.")->option_text("<DIR>");
  app.add_option("--to", options.to, "Folder of the version 6.xx tables (default: from the settings file).")
      ->option_text("<DIR>");
  app.add_option("--settings", options.settings, "The ads.ini to use instead of the one beside the program.")
      ->option_text("<FILE>");
  app.add_flag("--check", options.check,
               "Change nothing: report every problem a conversion would meet (exit status 0 when it would "
               "complete, 1 otherwise, 3 when it would complete but the report could not all be written).");
  app.add_option("--screenshot", options.screenshot, "Save a picture of the window to FILE.")->group("");
  app.allow_extras();
  app.allow_windows_style_options(false);
}

int RunOnTerminal(const plans::Plan& plan, const ProgramOptions& options, const Terminal& terminal) {
  const std::string to = options.to ? *options.to : PathToFromSetting(ReadDestinationSetting(SettingsFile(options)));
  // Why the settings gave no destination folder, said under the failure it leads to.
  const std::string toNote = !options.to && to.empty() ? WhyNoDestination(SettingsFile(options)) : std::string();
  if (options.check) {
    const CheckReport report = CheckFolders(plan, *options.from, to);
    if (!toNote.empty()) std::fprintf(terminal.out, "%s\n", toNote.c_str());
    PrintCheckReport(report, terminal.out);
    return report.Ready() ? kExitCompleted : kExitFailed;
  }
  ConsoleView view(*options.from, to, terminal.out, terminal.err, terminal.barOnErr);
  RunOutcome outcome;
  bool closed;
  {
    Conversion conversion(plan, view);
    outcome = conversion.Convert();
    closed = conversion.Close();  // a failure to make the last records final fails the run too
  }
  if (!toNote.empty() && outcome != RunOutcome::kCompleted) view.Detail(toNote);
  view.Finish();
  return outcome == RunOutcome::kCompleted && closed ? kExitCompleted : kExitFailed;
}

}  // namespace

ProgramOptions ParseArguments(const plans::Plan& plan, const std::vector<std::string>& args) {
  ProgramOptions options;
  CLI::App app;
  Describe(app, options, plan);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }
  options.unexpected = app.remaining();
  return options;
}

std::string HelpText(const plans::Plan& plan) {
  ProgramOptions options;
  CLI::App app;
  Describe(app, options, plan);
  return app.help();
}

int ReportUsageError(const plans::Plan& plan, std::string_view reason, std::FILE* err) {
  const std::string program(plan.program);
  std::fprintf(err, "%s: %.*s\nTry '%s --help' for more information.\n", program.c_str(),
               static_cast<int>(reason.size()), reason.data(), program.c_str());
  std::fflush(err);
  return kExitUsage;
}

std::filesystem::path DefaultSettingsFile() {
  if (auto overridden = entry::EnvironmentVariable(kSettingsEnvironmentVariable)) {
    return store::PathFromUtf8(*overridden);
  }
  return entry::ProgramFolder() / store::PathFromUtf8(kSettingsFileName);
}

std::filesystem::path SettingsFile(const ProgramOptions& options) {
  return options.settings ? store::PathFromUtf8(*options.settings) : DefaultSettingsFile();
}

namespace {

// Why what was printed on `stream` did not all arrive, or nothing. The stream's error indicator stays set
// from the first write that failed, so every write is seen here, however early it failed.
std::optional<std::string> Unwritten(std::FILE* stream, bool closedAtStart, std::string_view name) {
  if (closedAtStart) return std::string(name) + " was closed when the program started";
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  if (flushed && !std::ferror(stream)) return std::nullopt;
  // The reason is known when this last flush fails too; an earlier failure may have taken it along.
  if (errno == 0) return "a write to " + std::string(name) + " failed";
  return std::string(name) + ": " + std::strerror(errno);
}

// `done`: what a status of 0 stands for, when it stands for more than the output itself.
int RunAndPrint(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal,
                std::string& done);

}  // namespace

int RunCommandLine(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal) {
  std::string done;
  const int status = RunAndPrint(plan, args, terminal, done);
  const std::optional<std::string> lost = Unwritten(terminal.out, terminal.outClosed, "standard output");
  const std::optional<std::string> lostErr = Unwritten(terminal.err, terminal.errClosed, "standard error");
  if (!lost && !lostErr) return status;
  if (!lostErr) {
    std::fprintf(terminal.err, "%s: the output could not all be written (%s)%s\n", std::string(plan.program).c_str(),
                 lost->c_str(), status == kExitCompleted && !done.empty() ? ("; " + done).c_str() : "");
    std::fflush(terminal.err);
  }
  return status == kExitCompleted ? kExitOutputLost : status;
}

namespace {

int RunAndPrint(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal,
                std::string& done) {
  ProgramOptions options;
  try {
    options = ParseArguments(plan, args);
  } catch (const UsageError& e) {
    return ReportUsageError(plan, e.what(), terminal.err);
  }
  if (options.help) {
    std::fputs(HelpText(plan).c_str(), terminal.out);
    return kExitCompleted;
  }
  if (options.version) {
    std::fprintf(terminal.out, "%s %s\n", std::string(plan.program).c_str(), UPGRADE_VERSION);
    return kExitCompleted;
  }
  if (!options.unexpected.empty()) {
    const std::string& first = options.unexpected.front();
    return ReportUsageError(plan, (first.starts_with("-") ? "unknown option '" : "unexpected argument '") + first + "'",
                            terminal.err);
  }
  if (!options.from) return ReportUsageError(plan, "missing --from DIR", terminal.err);
  done = options.check ? "the check found nothing that would stop a run" : "every table was converted";
  return RunOnTerminal(plan, options, terminal);
}

}  // namespace

}  // namespace shell
