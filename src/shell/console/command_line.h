#pragma once
// The programs' command line, the same on every system:
//
//   upgrade5x                          the window, as the program has always started
//   upgrade5x --from DIR [--to DIR]    the same run on the terminal, without a display
//             [--settings FILE]        another ads.ini than the one beside the program, whose quarrowbol
//                                      key names the 6.xx folder when --to is left out
//             [--check]                changes nothing: reports every problem the run would meet
//             [--verify]               changes nothing: compares the 6.xx tables with what a run makes of
//                                      the old ones, after it
//   upgrade5x --restore COPY [--force] puts back the copy a run made of the 6.xx files before it changed
//                                      them; given the 6.xx folder, lists the copies in it
//   upgrade5x --help | /? | --version
//
// Exit status of a terminal run (or check): 0 when the run reached (would reach) its completion, 1 when it failed or its open check
// failed, 2 for a usage error (an unknown option, no --from, or no 6.xx folder from --to or the settings),
// 3 when it would be 0 but what the program printed could not all be written (an output closed, full, or a
// pipe whose reader has gone): the run itself is never cut short by that.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plans/plan.h"
#include "store/table.h"

namespace shell {

inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutputLost = 3;

// Names an ads.ini other than the default; meant for tests. --settings wins over it.
inline constexpr char kSettingsEnvironmentVariable[] = "UPGRADE_ADS_INI";

struct ProgramOptions {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> settings;
  std::optional<std::string> screenshot;  // hidden: a picture of the window as it opens, for the documentation
  bool check = false;
  bool verify = false;  // after a run: compare the 6.xx tables with what the run makes of the old ones
  bool ignoreRelease = false;  // convert an old folder that looks like another release's all the same
  std::optional<std::string> restore;  // a copy made before a run, to put back (or a 6.xx folder: list them)
  bool force = false;                  // restore even over work done since the run
  bool help = false;
  bool version = false;
};

// A command line that cannot be understood; what() is the reason, without the program name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name (UTF-8). Throws UsageError.
ProgramOptions ParseArguments(const plans::Plan& plan, const std::vector<std::string>& args);

std::string HelpText(const plans::Plan& plan);

// "<program>: <reason>" and a hint at --help, written to `err`; returns kExitUsage.
int ReportUsageError(const plans::Plan& plan, std::string_view reason, std::FILE* err);

// The window was asked for where it cannot open for want of a display: "<program>: the window cannot open:
// <reason>" and how to convert on the command line instead, written to `err`; returns kExitUsage.
int ReportNoDisplay(const plans::Plan& plan, std::string_view reason, std::FILE* err);

// "ads.ini" in the folder of the program's own executable, unless the environment names another file.
std::filesystem::path DefaultSettingsFile();

// The ads.ini the options name, or the default.
std::filesystem::path SettingsFile(const ProgramOptions& options);

struct Terminal {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool barOnErr = false;  // draw a progress bar on `err` (only when it is a terminal)
  bool outClosed = false;  // `out` was closed when the program started (entry::StandardStreams)
  bool errClosed = false;
  bool outOnTerminal = false;  // `out` is a terminal: someone watches, and is told what a pause is
};

// Everything but the window: help, version, usage errors, and the run on the terminal. Returns the exit
// status; when output was lost, says so on `err` (if it can) and gives kExitOutputLost instead of 0.
int RunCommandLine(const plans::Plan& plan, const std::vector<std::string>& args, const Terminal& terminal,
                   store::FileSystem& files);

}  // namespace shell
