// mkv6 DIR: creates the seventeen empty version 6.xx tables in DIR, as a new installation holds them.
#include <cstdio>
#include <exception>
#include <string_view>

#include "entry/program_entry.h"
#include "store/utf8_path.h"
#include "tools/mkv6.h"

int main(int argc, char** argv) {
  entry::PrepareConsole();
  const std::vector<std::string> args = entry::Utf8Arguments(argc, argv);
  const char* usage = "usage: mkv6 DIR\n  creates the 17 empty version 6.xx tables in DIR\n";
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
    std::fputs(usage, stdout);
    return 0;
  }
  // A leading dash is refused so that a mistyped option does not become a folder name; a folder
  // called -old can still be given as ./-old.
  if (args.size() != 1 || args[0].starts_with("-")) {
    std::fputs(usage, stderr);
    return 2;
  }
  // The path conversion sits inside the try too, so its exceptions also end in a message and
  // status 1, distinct from 2 for wrong usage.
  try {
    tools::MakeV6Folder(store::PathFromUtf8(args[0]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkv6: %s\n", e.what());
    return 1;
  }
  std::printf("created 17 version 6.xx tables in %s\n", args[0].c_str());
  return 0;
}
