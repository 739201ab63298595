#pragma once
// The command line as the user typed it, read before the parser sees it, so that a line the parser would
// refuse in its own terms ("--from: 1 required TEXT missing", "unexpected argument 'Files\Quarrow'") is
// refused in the user's: which option, what it needs, and the line as it should have been typed. The
// mistakes it knows are the ones people make: a folder with blanks left unquoted, the Windows habit of
// "/from" or "-from", an option without its folder or given twice, a flag given a value.

#include <string>
#include <string_view>
#include <vector>

#include "shell/tables/printable.h"  // TypedArgument

namespace CLI {
class App;
}

namespace shell {

// Folders to show in an example: the ones the window starts with on Windows.
struct ExampleFolders {
  std::string from;
  std::string to;
};

// Throws UsageError for the first argument of `args` that the options `app` describes cannot take as
// meant; returns when CLI11 will read every argument as an option or an option's value.
void RefuseUnclearArguments(const CLI::App& app, const std::vector<std::string>& args, const ExampleFolders& examples);

}  // namespace shell
