/*
 * Parses the arguments, picks one action and turns its outcome into an exit status. RunCommandLine
 * is the entry for this: RunAndPrint parses, answers help and version, refuses options that do not
 * go together and then hands over to RestoreOnTerminal or RunOnTerminal, the latter covering
 * check, verify and conversion. Only after that are both streams flushed and tested, because a
 * status of 0 becomes 3 when output was lost. Describe serves both parsing and help, and Examples
 * both the help's footer and the messages about unclear or missing arguments.
 */
#include "shell/console/command_line.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>

#include "entry/program_entry.h"
#include "shell/setting/ads_ini.h"
#include "shell/check/check.h"
#include "shell/console/check_print.h"
#include "shell/console/console_view.h"
#include "shell/run/conversion.h"
#include "shell/tables/printable.h"
#include "shell/backup/restore.h"
#include "shell/setting/setting_note.h"
#include "shell/window_form.h"
#include "shell/console/source_version.h"
#include "shell/console/typed_arguments.h"
#include "shell/console/verify_print.h"
#include "shell/verify/verify.h"
#include "store/disk_names.h"
#include "store/system_path.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

// The folders the window starts with on Windows, where most users are; elsewhere folders of that shape.
ExampleFolders Examples(const plans::Plan& plan) {
  if constexpr (std::filesystem::path::preferred_separator == L'\\') {
    return {std::string(plan.window.pathFromInitial), std::string(kPathToInitial)};
  }
  // The release's first character becomes part of the folder: a release "5.20" gives
  // /srv/quarrow5/data. An empty release would have no front() to take, so a plan must name one.
  return {"/srv/quarrow" + std::string(1, plan.release.front()) + "/data", "/srv/quarrow6/data"};
}

// One description of the options serves parsing and the help text.
void Describe(CLI::App& app, ProgramOptions& options, const plans::Plan& plan) {
  // The options are bound by reference and written during parse(), so `options` has to outlive
  // every parse of `app`.
  app.name(std::string(plan.program));
  app.description(std::string(plan.applicationTitle) +
                  "\n\nWithout arguments the program opens its window. With --from it converts on the "
                  "terminal:\nexit status 0 when every table was converted, 1 when the run failed, 2 for a "
                  "usage error, 3 when every table was converted but the output could not all be written.");
  // Called without a name this removes CLI11's own help flag, which would end parse() with an
  // exception. The --help added next is an ordinary bool that RunAndPrint acts on.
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
  app.add_flag("--verify", options.verify,
               "After a run, change nothing: compare every 6.xx table with what the run makes of the old tables "
               "(exit status 0 when every table holds it, 1 otherwise, 3 when it does but the report could not "
               "all be written).");
  app.add_flag("--ignore-release", options.ignoreRelease,
               "Convert an old folder whose tables look like another release's all the same (the run refuses "
               "such a folder otherwise).");
  app.add_option("--restore", options.restore,
                 "Put back the copy a run made of the 6.xx files before its first change (the folder " +
                     store::CopyFolderName("<program>", "<date>-<time>") +
                     " inside the 6.xx folder). Given the 6.xx folder, lists its copies.")
      ->option_text("<COPY>");
  app.add_flag("--force", options.force,
               "With --restore: restore even when a 6.xx file changed after the run (that work is lost).");
  // An empty group name keeps an option out of CLI11's help while it still parses.
  app.add_option("--screenshot", options.screenshot, "Save a picture of the window to FILE.")->group("");
  // CLI11 accepts /name options by default on Windows; with this off, a path that starts with a
  // slash is a value on every system. It is also why ParseArguments has to translate "/?" by hand.
  app.allow_windows_style_options(false);
  const std::string program(plan.program);
  const ExampleFolders examples = Examples(plan);
  const std::string folders = " --from " + TypedArgument(examples.from) + " --to " + TypedArgument(examples.to);
  app.footer("Examples, in the order of use (a folder with blanks must be in double quotes):\n"
             "  " + program + " --check" + folders + "\n"
             "  " + program + folders + "\n"
             "  " + program + " --verify" + folders + "\n"
             "To list the copies of the 6.xx files the runs made (give one of them to --restore to put it back):\n"
             "  " + program + " --restore " + TypedArgument(examples.to) + "\n");
}

// Needs options.restore to be set. The path is sorted in three steps: missing or a plain file is
// an error, a copy's folder is restored, and anything else is searched for copies to list. Listing
// at least one copy counts as success, finding none as failure.
int RestoreOnTerminal(const ProgramOptions& options, const Terminal& terminal, store::FileSystem& files) {
  const std::filesystem::path folder = FolderNamed(store::PathFromUtf8(*options.restore));
  try {
    // A mistyped path is no copy to keep: say what --restore takes.
    if (const auto kind = files.KindOf(folder);
        kind == store::FileSystem::EntryKind::kMissing || kind == store::FileSystem::EntryKind::kRegular) {
      std::fprintf(terminal.err,
                   "%s %s: give --restore the 6.xx folder, to list the copies the runs made in it, or one of those "
                   "copies (a folder %s inside it).\n",
                   Printable(*options.restore).c_str(),
                   kind == store::FileSystem::EntryKind::kMissing ? "does not exist" : "is a file, not a folder",
                   store::CopyFolderName("<program>", "<date>-<time>").c_str());
      return kExitFailed;
    }
    // A copy's folder without its manifest is a copy never finished, which RestoreCopy refuses as such.
    const std::optional<store::NameOnDisk> name = store::ReadName(store::Utf8(folder.filename()));
    if (!IsCopyFolder(files, folder) && !(name && name->kind == store::NameKind::kCopyFolder)) {
      const std::vector<std::string> copies = ListCopies(files, folder);
      if (copies.empty()) {
        std::fprintf(terminal.err, "%s holds no copy made by a run (a folder with a %s).\n",
                     Printable(*options.restore).c_str(), std::string(store::kManifestName).c_str());
        return kExitFailed;
      }
      std::fprintf(terminal.out, "Copies in %s (give one to --restore):\n", Printable(*options.restore).c_str());
      for (const std::string& line : copies) std::fprintf(terminal.out, "  %s\n", line.c_str());
      return kExitCompleted;
    }
    // A refusal comes back with `restored` false, and its lines then go to standard error; an
    // exception takes the catch below. Both end in status 1.
    const RestoreResult result = RestoreCopy(files, store::AbsolutePath(folder), options.force);
    for (const std::string& line : result.lines) std::fprintf(result.restored ? terminal.out : terminal.err, "%s\n", line.c_str());
    return result.restored ? kExitCompleted : kExitFailed;
  } catch (const std::exception& e) {
    std::fprintf(terminal.err, "The restore failed: %s\nThe copy is kept; correct the cause and restore it again.\n",
                 Printable(e.what()).c_str());
    return kExitFailed;
  }
}

// Check comes first, then verify, and each returns before a Conversion exists, so neither reaches
// Convert(). RunAndPrint has already refused the two together.
int RunOnTerminal(const plans::Plan& plan, const ProgramOptions& options, const RunFolder& from, const RunFolder& to,
                  const Terminal& terminal, store::FileSystem& files) {
  PrintFolders(from, to, terminal.out);
  if (options.check) {
    // ignoreOtherRelease here and refuseOtherRelease in the conversion below have opposite senses,
    // hence the negation there. Both must follow the same option, or the check would report on a
    // different run.
    const CheckReport report = CheckFolders(plan, from.path, to.path, files, CheckOptions{.ignoreOtherRelease = options.ignoreRelease});
    PrintCheckReport(report, terminal.out);
    return report.Ready() ? kExitCompleted : kExitFailed;
  }
  if (options.verify) {
    const VerifyReport report = VerifyFolders(plan, from.path, to.path, files);
    PrintVerifyReport(report, terminal.out);
    return report.Verified() ? kExitCompleted : kExitFailed;
  }
  ConsoleView view(from, to, terminal.out, terminal.err, terminal.barOnErr, terminal.outOnTerminal);
  RunOutcome outcome;
  bool closed;
  {
    // The inner block ends the Conversion before view.Finish() prints the table of steps, while
    // the view it was given still exists.
    Conversion conversion(plan, view,
                          Conversion::Options{.refuseOtherRelease = !options.ignoreRelease,
                                              .otherReleaseHint = " (or give --ignore-release to convert it with " +
                                                                  std::string(plan.program) + " all the same)"},
                          files);
    // Close() is called whatever Convert() returned, and its result is kept apart: a run with
    // kCompleted whose Close() gives false still ends in status 1 and prints no --verify line.
    outcome = conversion.Convert();
    closed = conversion.Close();  // a failure to make the last records final fails the run too
  }
  view.Finish();
  const bool completed = outcome == RunOutcome::kCompleted && closed;
  if (completed) {
    std::fprintf(terminal.out, "To prove every record arrived: %s --verify --from %s --to %s\n",
                 std::string(plan.program).c_str(), TypedArgument(from.path).c_str(), TypedArgument(to.path).c_str());
  }
  return completed ? kExitCompleted : kExitFailed;
}

}  // namespace

// The steps depend on their order: the options are described first, RefuseUnclearArguments then
// gets that description with the arguments as typed, and only after that does CLI11 fill
// `options`.
ProgramOptions ParseArguments(const plans::Plan& plan, const std::vector<std::string>& args) {
  ProgramOptions options;
  CLI::App app;
  Describe(app, options, plan);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  for (std::string& arg : reversed) {
    if (arg == "/?") arg = "--help";  // what a Windows user types first
  }
  RefuseUnclearArguments(app, args, Examples(plan));
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());  // not met: every line CLI11 refuses was refused above, in plainer words
  }
  return options;
}

std::string HelpText(const plans::Plan& plan) {
  ProgramOptions options;
  CLI::App app;
  Describe(app, options, plan);
  return app.help();
}

// `reason` is a view that need not end in a zero byte, so it is printed by length with %.*s, whose
// precision argument must be an int.
int ReportUsageError(const plans::Plan& plan, std::string_view reason, std::FILE* err) {
  const std::string program(plan.program);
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

std::filesystem::path DefaultSettingsFile() {
  if (auto overridden = entry::EnvironmentVariable(kSettingsEnvironmentVariable)) {
    return store::PathFromUtf8(*overridden);
  }
  return entry::ProgramFolder() / store::PathFromUtf8(store::kSettingsFileName);
}

// Order of precedence: --settings, then the environment variable, then the file beside the
// program. The first one given is taken without testing here that it exists.
std::filesystem::path SettingsFile(const ProgramOptions& options) {
  return options.settings ? store::PathFromUtf8(*options.settings) : DefaultSettingsFile();
}

namespace {

// Why what was printed on `stream` did not all arrive, or nothing. The stream's error indicator stays set
// from the first write that failed, so every write is seen here, however early it failed.
std::optional<std::string> Unwritten(std::FILE* stream, bool closedAtStart, std::string_view name) {
  if (closedAtStart) return std::string(name) + " was closed when the program started";
  // Cleared so that an errno left from earlier work is not given as this flush's reason.
  errno = 0;
  // The flush has to come before ferror(): text still in the buffer has not been written yet, and
  // a full disk may show only now.
  const bool flushed = std::fflush(stream) == 0;
  if (flushed && !std::ferror(stream)) return std::nullopt;
  // The reason is known when this last flush fails too; an earlier failure may have taken it along.
  if (errno == 0) return "a write to " + std::string(name) + " failed";
  return std::string(name) + ": " + std::strerror(errno);
}

// `done`: what a status of 0 stands for, when it stands for more than the output itself.
int RunAndPrint(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal,
                store::FileSystem& files, std::string& done);

}  // namespace

// The status of the work is settled first, and lost output can only turn 0 into 3: a failed run
// stays 1 and a usage error 2, so the more serious outcome is not hidden.
int RunCommandLine(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal,
                   store::FileSystem& files) {
  std::string done;
  const int status = RunAndPrint(plan, args, terminal, files, done);
  const std::optional<std::string> lost = Unwritten(terminal.out, terminal.outClosed, "standard output");
  const std::optional<std::string> lostErr = Unwritten(terminal.err, terminal.errClosed, "standard error");
  if (!lost && !lostErr) return status;
  if (!lostErr) {
    // When a check succeeds but its report is lost, the line ends in "; the check found nothing
    // that would stop a run". `done` is filled before the run starts, so the status must be 0
    // before it may be quoted.
    std::fprintf(terminal.err, "%s: the output could not all be written (%s)%s\n", std::string(plan.program).c_str(),
                 lost->c_str(), status == kExitCompleted && !done.empty() ? ("; " + done).c_str() : "");
    std::fflush(terminal.err);
  }
  return status == kExitCompleted ? kExitOutputLost : status;
}

namespace {

// The order decides which option wins: --help and --version answer even beside options that would
// otherwise be refused, and --restore leaves before the tests for --from and --to that a run
// needs. Only a command line that does not parse is turned away earlier.
int RunAndPrint(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal,
                store::FileSystem& files, std::string& done) {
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
    std::fprintf(terminal.out, "%s\n", VersionLine(plan.program).c_str());
    return kExitCompleted;
  }
  if (options.restore) {
    if (options.from || options.to || options.check || options.verify) {
      return ReportUsageError(plan, "--restore goes alone: it takes no --from, --to, --check or --verify", terminal.err);
    }
    return RestoreOnTerminal(options, terminal, files);
  }
  if (options.force) return ReportUsageError(plan, "--force goes with --restore only", terminal.err);
  if (options.check && options.verify) {
    return ReportUsageError(plan, "--check and --verify go one at a time: --check before the conversion, --verify after it",
                            terminal.err);
  }
  if (!options.from) {
    const ExampleFolders examples = Examples(plan);
    return ReportUsageError(plan,
                            "--from is missing: give the folder of the old release's tables, and the 6.xx data "
                            "folder with --to, as in " + std::string(plan.program) + " --from " +
                                TypedArgument(examples.from) + " --to " + TypedArgument(examples.to),
                            terminal.err);
  }
  // The optional tells a missing --from from an empty one, such as a script's unset variable in
  // quotes. The empty string is refused here, before it can be used as a path.
  if (options.from->empty()) return ReportUsageError(plan, "--from names no folder (it is empty)", terminal.err);
  RunFolder to;
  if (options.to) {
    if (options.to->empty()) return ReportUsageError(plan, "--to names no folder (it is empty)", terminal.err);
    to = {*options.to, "--to"};
  } else {
    // Without --to the settings file names the 6.xx folder, as it fills the window's lower field.
    const std::filesystem::path settings = SettingsFile(options);
    // The origin names the key and the settings file, so PrintFolders can tell the user where a
    // folder not typed on the command line came from.
    to = {PathToFromSetting(ReadDestinationSetting(settings, files)),
          std::string(kDestinationSetting.key) + " in " + store::Utf8(settings)};
    if (to.path.empty()) return ReportUsageError(plan, WhyNoDestination(settings, files), terminal.err);
  }
  // Set only here, past the usage errors, help, version and restore, which leave it empty. It says
  // what success would mean, not that it happened.
  done = options.check    ? "the check found nothing that would stop a run"
         : options.verify ? "every table verified"
                          : "every table was converted";
  return RunOnTerminal(plan, options, {*options.from, "--from"}, to, terminal, files);
}

}  // namespace

}  // namespace shell
