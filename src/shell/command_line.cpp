/*
 * Turns the program's arguments into an exit status: it parses them, answers help, version and
 * usage errors itself, and otherwise settles the two folders and runs a check or a conversion on
 * the terminal. Parsing and the help text share one option description, so they cannot drift
 * apart. Parsing only fills ProgramOptions; which options win and which are required is decided
 * afterwards, in RunCommandLine. Usage failures end in kExitUsage, apart from the kExitFailed of a
 * run or check that did not succeed.
 */
#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include "entry/program_entry.h"
#include "shell/ads_ini.h"
#include "shell/check.h"
#include "shell/check_print.h"
#include "shell/console_view.h"
#include "shell/conversion.h"
#include "shell/setting_note.h"
#include "shell/source_version.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// One description of the options serves parsing and the help text.
void Describe(CLI::App& app, ProgramOptions& options, const plans::Plan& plan) {
  app.name(std::string(plan.program));
  app.description(std::string(plan.applicationTitle) +
                  "\n\nWithout arguments the program opens its window. With --from it converts on the "
                  "terminal:\nexit status 0 when every table was converted, 1 when the run failed, 2 for a "
                  "usage error.");
  // Removes CLI11's built-in help flag, which would leave parse() by an exception derived from
  // CLI::ParseError and so come out of ParseArguments as a usage error. The plain flag below only
  // sets a field.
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
               "complete, 1 otherwise).");
  // An empty group name keeps the option out of the help text; it still parses.
  app.add_option("--screenshot", options.screenshot, "Save a picture of the window to FILE.")->group("");
  // Unknown arguments don't make parse() throw; they are collected, so that --help still wins over
  // them and the first one can be named.
  app.allow_extras();
  // Keeps a leading slash from marking an option, so a path such as /data stays a value on Windows
  // too.
  app.allow_windows_style_options(false);
}

int RunOnTerminal(const plans::Plan& plan, const RunFolder& from, const RunFolder& to, bool check,
                  const Terminal& terminal) {
  PrintFolders(from, to, terminal.out);
  if (check) {
    const CheckReport report = CheckFolders(plan, from.path, to.path);
    PrintCheckReport(report, terminal.out);
    return report.Ready() ? kExitCompleted : kExitFailed;
  }
  ConsoleView view(from, to, terminal.out, terminal.err, terminal.barOnErr);
  RunOutcome outcome;
  bool closed;
  {
    // The inner scope destroys the conversion before view.Finish(), while the view it refers to is
    // still alive. Close() is called whatever Convert() returned.
    Conversion conversion(plan, view);
    outcome = conversion.Convert();
    closed = conversion.Close();  // a failure to make the last records final fails the run too
  }
  view.Finish();
  return outcome == RunOutcome::kCompleted && closed ? kExitCompleted : kExitFailed;
}

}  // namespace

ProgramOptions ParseArguments(const plans::Plan& plan, const std::vector<std::string>& args) {
  ProgramOptions options;
  CLI::App app;
  Describe(app, options, plan);
  // For example, "--from old" is handed over as {"old", "--from"}.
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  for (std::string& arg : reversed) {
    if (arg == "/?") arg = "--help";  // what a Windows user types first
  }
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }
  options.unexpected = app.remaining();
  return options;
}

std::string HelpText(const plans::Plan& plan) {
  // Declared before the app, which keeps references to its fields; nothing is parsed into it here.
  ProgramOptions options;
  CLI::App app;
  Describe(app, options, plan);
  return app.help();
}

int ReportUsageError(const plans::Plan& plan, std::string_view reason, std::FILE* err) {
  const std::string program(plan.program);
  // A string_view need not end in a null character, so its length goes along as the precision,
  // which printf takes as an int.
  std::fprintf(err, "%s: %.*s\nTry '%s --help' for more information.\n", program.c_str(),
               static_cast<int>(reason.size()), reason.data(), program.c_str());
  std::fflush(err);
  return kExitUsage;
}

int ReportNoDisplay(const plans::Plan& plan, std::string_view reason, std::FILE* err) {
  const std::string program(plan.program);
  std::fprintf(err,
               "%s: the window cannot open: %.*s\n"
               "The window needs a display. To convert without one: %s --from OLD_FOLDER --to NEW_FOLDER\n"
               "('%s --help' lists the options).\n",
               program.c_str(), static_cast<int>(reason.size()), reason.data(), program.c_str(), program.c_str());
  std::fflush(err);
  return kExitUsage;
}

// The environment variable gives the whole path of the file, not just its folder, and goes before
// the file beside the program.
std::filesystem::path DefaultSettingsFile() {
  if (auto overridden = entry::EnvironmentVariable(kSettingsEnvironmentVariable)) {
    return store::PathFromUtf8(*overridden);
  }
  return entry::ProgramFolder() / store::PathFromUtf8(kSettingsFileName);
}

std::filesystem::path SettingsFile(const ProgramOptions& options) {
  return options.settings ? store::PathFromUtf8(*options.settings) : DefaultSettingsFile();
}

int RunCommandLine(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal) {
  ProgramOptions options;
  try {
    options = ParseArguments(plan, args);
  } catch (const UsageError& e) {
    return ReportUsageError(plan, e.what(), terminal.err);
  }
  // Help and version come before the checks below, so "--help extra" prints the help and needs no
  // --from. An error in parsing itself has already returned above.
  if (options.help) {
    std::fputs(HelpText(plan).c_str(), terminal.out);
    return kExitCompleted;
  }
  if (options.version) {
    std::fprintf(terminal.out, "%s\n", VersionLine(plan.program).c_str());
    return kExitCompleted;
  }
  if (!options.unexpected.empty()) {
    const std::string& first = options.unexpected.front();
    return ReportUsageError(plan, (first.starts_with("-") ? "unknown option '" : "unexpected argument '") + first + "'",
                            terminal.err);
  }
  // An option left out and one given as empty text are different mistakes, each with its own
  // message.
  if (!options.from) return ReportUsageError(plan, "missing --from DIR", terminal.err);
  if (options.from->empty()) return ReportUsageError(plan, "--from names no folder (it is empty)", terminal.err);
  RunFolder to;
  if (options.to) {
    if (options.to->empty()) return ReportUsageError(plan, "--to names no folder (it is empty)", terminal.err);
    to = {*options.to, "--to"};
  } else {
    // Without --to the settings file names the 6.xx folder, as it fills the window's lower field.
    const std::filesystem::path settings = SettingsFile(options);
    // The second field records where the path came from: here the setting's key and its file,
    // above the option's name.
    to = {PathToFromSetting(ReadDestinationSetting(settings)),
          std::string(kDestinationSetting.key) + " in " + store::Utf8(settings)};
    if (to.path.empty()) return ReportUsageError(plan, WhyNoDestination(settings), terminal.err);
  }
  return RunOnTerminal(plan, {*options.from, "--from"}, to, options.check, terminal);
}

}  // namespace shell
