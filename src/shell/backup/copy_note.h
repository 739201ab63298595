#pragma once
// The short text a copy's folder holds for the person who finds it (store::kCopyNoteName): what the folder
// is, which run made it and when, and the --verify and --restore commands to type, quoted as a prompt
// needs them. Written once with the copy, before its manifest; how the run ended is the manifest's to
// record, so the note sends the reader there instead of being written again at every step.

#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

struct CopyNote {
  std::string_view program;
  std::string made;                 // "2026-12-17 23:01:02"
  std::filesystem::path oldFolder;  // the old release's tables the run read
  std::filesystem::path folder;     // the 6.xx folder, which holds the copy
  std::filesystem::path copy;       // the copy's folder
};

// Lines end in CR LF on Windows, so that every editor there shows them as lines.
std::string CopyNoteText(const CopyNote& note);

}  // namespace shell
