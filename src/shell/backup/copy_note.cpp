/*
 * Builds the note as a fixed list of lines, with the names and paths of one CopyNote filled in,
 * and joins them with the platform's line end.
 */
#include "shell/backup/copy_note.h"

#include "shell/tables/printable.h"
#include "store/disk_names.h"
#include "store/utf8_path.h"

namespace shell {

std::string CopyNoteText(const CopyNote& note) {
  const std::string program = Printable(note.program);
  // Quoted once for the two commands that take the 6.xx folder as an argument; the sentence that
  // merely shows the folder uses Printable instead.
  const std::string folder = TypedArgument(store::Utf8(note.folder));
  // The two --restore commands differ in their argument: the 6.xx folder lists the copies in it,
  // the copy's own folder puts its files back.
  const std::string lines[] = {
      "This folder is a copy of the 6.xx files as they were before " + program + " changed them.",
      "It was made by " + program + " on " + note.made + ", of the 6.xx folder",
      "  " + Printable(store::Utf8(note.folder)),
      "How the run ended is recorded in " + std::string(store::kManifestName) + "; to see it, list the copies:",
      "  " + program + " --restore " + folder,
      "",
      "To prove that every record arrived (after a run that completed):",
      "  " + program + " --verify --from " + TypedArgument(store::Utf8(note.oldFolder)) + " --to " + folder,
      "",
      "To put the 6.xx files back as they were before the run (the copy is kept):",
      "  " + program + " --restore " + TypedArgument(store::Utf8(note.copy)),
      "",
      "Type the commands in a command prompt opened in the folder that holds " + program +
          " (in PowerShell, begin them with .\\).",
      "Change nothing in this folder: a restore checks every file against " + std::string(store::kManifestName) + ".",
      "Delete the folder once version 6.xx works with the converted data and you need no way back.",
  };
#ifdef _WIN32
  constexpr std::string_view kEnd = "\r\n";
#else
  constexpr std::string_view kEnd = "\n";
#endif
  std::string text;
  // The last line gets its line end too.
  for (const std::string& line : lines) text += line + std::string(kEnd);
  return text;
}

}  // namespace shell
