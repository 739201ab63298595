/*
 * Walks the typed arguments from left to right against a table built from the parser's own long
 * options, and throws UsageError at the first one that does not fit. The walk carries two pieces
 * of state: the values given so far, to catch a repeated option, and the latest value, to rejoin a
 * folder typed without quotes. A normal return is the only sign of success.
 */
#include "shell/console/typed_arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "shell/console/command_line.h"
#include "shell/tables/printable.h"

namespace shell {
namespace {

// One entry per long name, so an option with two long names appears twice. The option pointer
// belongs to the CLI::App, which must outlive the table.
struct Known {
  const CLI::Option* option;
  std::string name;  // "--from"
  bool takesValue;
  bool shown;  // in the help; hidden options are never suggested
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::vector<Known> KnownOptions(const CLI::App& app) {
  std::vector<Known> known;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      // CLI11 keeps long names without their dashes; an expected maximum of zero marks a flag, and
      // an empty group hides an option from the help.
      known.push_back({option, "--" + name, option->get_expected_max() > 0, !option->get_group().empty()});
    }
  }
  return known;
}

// The match is exact and case-sensitive. The result points into the vector, which must therefore
// not change while it is in use.
const Known* Find(const std::vector<Known>& known, std::string_view name) {
  for (const Known& k : known) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// Edit distance (insert, delete and replace cost 1 each) kept in a single row: diagonal is the
// previous row's value one column to the left, saved before it was overwritten. Swapped letters
// cost 2, so "form" is 2 away from "from".
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The shown option a mistyped name most likely meant ("--FROM", "--form", "from"), if any.
const Known* Meant(const std::vector<Known>& known, std::string_view typed) {
  const std::string lower = Lower(typed);
  const Known* best = nullptr;
  std::size_t bestDistance = 3;
  for (const Known& k : known) {
    if (!k.shown) continue;
    const std::size_t d = Distance(lower, k.name.substr(2));
    // At most two edits pass, and fewer than the name's letters minus one: "from" allows 2 but
    // "to" allows none, since two edits turn any two-letter word into it. The strict comparison
    // keeps the first of equally close names.
    if (d < bestDistance && d < k.name.size() - 3) {
      best = &k;
      bestDistance = d;
    }
  }
  return best;
}

// What an option's value is, for a user who left it out.
std::string WhatItTakes(const std::string& name, const ExampleFolders& examples) {
  if (name == "--from") return "the folder of the old release's tables, as in --from " + TypedArgument(examples.from);
  if (name == "--to") return "the 6.xx data folder, as in --to " + TypedArgument(examples.to);
  if (name == "--restore") {
    return "a copy's folder (before-...), or the 6.xx data folder to list its copies, as in --restore " +
           TypedArgument(examples.to);
  }
  if (name == "--settings") return "an ads.ini file";
  return "a file";
}

// A lone "-" and an empty string count as values. A folder whose name starts with a dash is
// accepted only as --from=value.
bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

[[noreturn]] void Refuse(const std::string& reason) { throw UsageError(reason); }

}  // namespace

void RefuseUnclearArguments(const CLI::App& app, const std::vector<std::string>& args, const ExampleFolders& examples) {
  const std::vector<Known> known = KnownOptions(app);
  std::map<std::string, std::string> given;  // an option with a value, and the value
  // The option whose value the argument before a stray one was: the blanks of an unquoted folder.
  std::optional<std::pair<std::string, std::string>> lastValue;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "/?") continue;  // the help, as a Windows user asks for it
    if (arg.starts_with("--") && arg.size() > 2) {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const Known* option = Find(known, name);
      if (option == nullptr) {
        const Known* meant = Meant(known, name.substr(2));
        Refuse("there is no option " + Printable(name) + (meant ? " (did you mean " + meant->name + "?)" : ""));
      }
      if (!option->takesValue) {
        if (equals != std::string::npos) Refuse(name + " takes no value (it was given as " + Printable(arg) + ")");
        // A word after a flag cannot be the rest of a folder typed before that flag, so it gets
        // the general message at the end instead.
        lastValue.reset();
        continue;
      }
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size() && !LooksLikeOption(args[i + 1])) {
        value = args[++i];
      } else {
        Refuse(name + " needs " + WhatItTakes(name, examples) + " (a folder with blanks must be in double quotes)");
      }
      if (const auto before = given.find(name); before != given.end()) {
        Refuse(name + " is given twice (" + TypedArgument(before->second) + " and " + TypedArgument(value) +
               "): give it once");
      }
      given[name] = value;
      lastValue = {name, value};
      continue;
    }
    if (LooksLikeOption(arg) && arg != "--" && !arg.starts_with("--")) {
      // The whole text after the dash must equal a short name, so joined flags such as -hv are
      // refused.
      const bool shortName = std::any_of(known.begin(), known.end(), [&](const Known& k) {
        const auto& names = k.option->get_snames();
        return std::find(names.begin(), names.end(), arg.substr(1)) != names.end();
      });
      if (!shortName) {
        const Known* meant = Meant(known, arg.substr(1));
        Refuse(Printable(arg) + " is no option: options start with --" + (meant ? ", as in " + meant->name : ""));
      }
      continue;  // -h, -v
    }
    if (arg.starts_with("/") && arg.size() > 1) {
      // For "/from:C:\old" the cut at the first ':' or '=' leaves "from". Only an exact name,
      // ignoring case, is refused here, so a path such as /data/old falls through to the messages
      // below.
      const std::string rest = arg.substr(1, arg.find_first_of(":=") - 1);
      if (const Known* meant = Meant(known, rest); meant != nullptr && Lower(rest) == meant->name.substr(2)) {
        Refuse(Printable(arg) + " is no option here: options start with --, as in " + meant->name);
      }
    }
    if (lastValue && !LooksLikeOption(arg)) {
      // The words up to the next option were meant as one folder with the value before them.
      std::string folder = lastValue->second;
      std::string rest;
      // With --from C:\My Files\old typed unquoted, the value is "C:\My" and this loop gathers
      // "Files\old", which gives "C:\My Files\old" for the suggested line.
      for (std::size_t j = i; j < args.size() && !LooksLikeOption(args[j]); ++j) {
        folder += " " + args[j];
        rest += (rest.empty() ? "" : " ") + args[j];
      }
      Refuse(lastValue->first + " " + TypedArgument(lastValue->second) + " is followed by " + Printable(rest) +
             ", which is no option: a folder with blanks must be in double quotes, as in " + lastValue->first + " " +
             TypedArgument(folder));
    }
    Refuse("unexpected argument " + TypedArgument(arg) +
           ": options start with --, and each folder goes after its option, as in --from " +
           TypedArgument(examples.from) + " --to " + TypedArgument(examples.to));
  }
}

}  // namespace shell
