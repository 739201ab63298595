#pragma once
// What a program takes from the system it starts on: its arguments, its own folder, the environment and the
// console. Every program and tool reads these through here, so the rest of the code sees UTF-8 text only.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace entry {

// The arguments after the program name, as UTF-8. On Windows they are read again from the system as UTF-16,
// since argv holds them in the narrow code page, which loses letters outside it.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The folder of the program's own executable.
std::filesystem::path ProgramFolder();

// The value of an environment variable as UTF-8; nullopt when it is not set or empty.
std::optional<std::string> EnvironmentVariable(const char* name);

// Text written by a program of the system's own generation, as UTF-8. Such programs on Windows write in
// the system's ANSI code page: a text that is valid UTF-8 is taken as it is, any other is read in that
// code page. Linux has no such code page: there every text is taken as it is.
std::string Utf8FromSystemText(std::string_view bytes);

// True when `stream` writes to a terminal or console (not a file or a pipe).
bool IsTerminal(std::FILE* stream);

// The standard streams as the program found them at its start.
struct StandardStreams {
  bool outClosed = false;  // standard output was closed: what is printed there goes nowhere
  bool errClosed = false;
};
// Call first thing. Opens each of the standard streams that was closed on the null device, so that no file
// the program opens takes its place (a table would then receive what is printed), and has a write to a
// pipe whose reader has gone fail like any other write instead of ending the program.
StandardStreams PrepareStandardStreams();

// Makes the standard streams show UTF-8 text on the console the program was started from. On Windows a
// program without a console of its own (the windowed build) writes to the console of the command prompt
// that started it, when there is one.
void PrepareConsole();

}  // namespace entry
