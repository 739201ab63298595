// mkv6 DIR: creates the seventeen empty version 6.xx tables in DIR, as a new installation holds them.
#include <cstdio>
#include <exception>
#include <string_view>

#include "tools/mkv6.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
    std::fprintf(stderr, "usage: mkv6 DIR\n  creates the 17 empty version 6.xx tables in DIR\n");
    return 2;
  }
  try {
    tools::MakeV6Folder(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkv6: %s\n", e.what());
    return 1;
  }
  std::printf("created 17 version 6.xx tables in %s\n", argv[1]);
  return 0;
}
