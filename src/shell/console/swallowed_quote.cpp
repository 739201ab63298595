#include "shell/console/swallowed_quote.h"

#include <algorithm>

#include "shell/console/command_line.h"
#include "shell/tables/printable.h"

namespace shell {
namespace {

bool HasQuote(const std::string& arg) { return arg.find('"') != std::string::npos; }

[[noreturn]] void Refuse(const std::string& arg) {
  const std::string folder = arg.substr(0, arg.find('"'));
  throw UsageError("the argument '" + Printable(arg) +
                   "' holds a quote: a folder that ends in a backslash before its closing quote (\"" +
                   Printable(folder) + "\\\") makes Windows read what follows into it, and here that cannot be "
                   "told apart safely. Type that last backslash twice (\"" + Printable(folder) + "\\\\\")");
}

}  // namespace

std::vector<std::string> SplitSwallowedArguments(const std::vector<std::string>& args) {
  if (std::none_of(args.begin(), args.end(), HasQuote)) return args;
  std::vector<std::string> split;
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string& arg = args[a];
    const std::size_t quote = arg.find('"');
    if (quote == std::string::npos) {
      split.push_back(arg);
      continue;
    }
    if (quote == 0) Refuse(arg);
    split.push_back(arg.substr(0, quote) + '\\');  // the backslash the system took for an escape

    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = quote + 1; i <= arg.size(); ++i) {
      const char c = i < arg.size() ? arg[i] : ' ';
      if (c == ' ' || c == '\t') {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word += c;
      }
    }
    // A quote at the very end of the last word closed another folder that ended in a backslash: there the
    // user's quotes and the system's were in step again, so the arguments after this one are as meant.
    bool inStepAgain = false;
    for (std::size_t w = 0; w < words.size(); ++w) {
      std::string& text = words[w];
      const std::size_t at = text.find('"');
      if (at == std::string::npos) continue;
      if (at != text.size() - 1 || at == 0 || w + 1 != words.size()) Refuse(arg);
      text.back() = '\\';
      inStepAgain = true;
    }
    if (!inStepAgain && a + 1 != args.size()) Refuse(arg);
    split.insert(split.end(), words.begin(), words.end());
  }
  return split;
}

}  // namespace shell
