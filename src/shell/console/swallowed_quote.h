#pragma once
// A folder copied from Explorer ends in a backslash, and quoted it reads "C:\old\". Windows takes \" inside
// a quoted argument for a quote belonging to the argument, so
//
//   upgrade5x --from "C:\old\" --to "C:\new"      reaches the program as   --from   C:\old" --to C:\new
//
// and --to looks missing. What the user meant can be read back: up to its first quote the argument is the
// folder (whose backslash the system took), and every blank after that quote was a blank between the
// user's arguments. A second folder ending the same way ("C:\new\") puts the user's quotes and the
// system's in step again, so the arguments after it are as meant. Otherwise the argument must be the last
// one: had a later quoted part held a blank, the system would have ended the argument there, and the words
// after it would come as arguments of their own with their quotes out of step. That reading is never
// guessed at, since a wrong one could empty the wrong folder.

#include <string>
#include <vector>

namespace shell {

// `args` as the user meant them: unchanged when no argument holds a quote; each argument that holds one
// split again as above. Throws UsageError where that reading is not certain (a quote anywhere but right
// after the folder and at the very end, or an argument out of step that is not the last), saying what
// happened and how to type the folder.
std::vector<std::string> SplitSwallowedArguments(const std::vector<std::string>& args);

}  // namespace shell
