// gensample --release {4x,5x,31x,30x,252,211} --bills N --seed S DIR
// Writes a sample old installation of that release into DIR (see tools/gensample.h for what it holds).
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "entry/program_entry.h"
#include "store/utf8_path.h"
#include "tools/gensample.h"

namespace {

// Asked for: on stdout, exit status 0. After a wrong command line: on stderr, 2.
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: gensample --release {4x,5x,31x,30x,252,211} [--bills N] [--seed S] DIR\n"
               "  writes the tables of a sample installation of that release into DIR\n"
               "  (defaults: 100 bills, seed 1; the same seed gives the same files)\n");
  return asked ? 0 : 2;
}

// Accepts only a whole text of decimal digits. from_chars takes no sign or leading blanks here and
// reports numbers too big for 64 bits; the end test refuses trailing characters, so "12x" fails
// although 12 was already stored in out.
bool ParseCount(std::string_view text, std::uint64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  entry::PrepareConsole();
  // Must outlive the loop: arg and dir are views into these strings.
  const std::vector<std::string> arguments = entry::Utf8Arguments(argc, argv);
  const int count = static_cast<int>(arguments.size());
  tools::SampleOptions options;
  bool haveRelease = false;
  std::string_view dir;
  for (int i = 0; i < count; ++i) {
    const std::string_view arg = arguments[static_cast<std::size_t>(i)];
    // An option given last has no value, so it matches none of the option branches and ends in the
    // usage text.
    const bool hasValue = i + 1 < count;
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      return Usage(true);
    } else if (arg == "--release" && hasValue) {
      const auto release = tools::ParseRelease(arguments[static_cast<std::size_t>(++i)]);
      if (!release) return Usage();
      options.release = *release;
      haveRelease = true;
    } else if (arg == "--bills" && hasValue) {
      if (!ParseCount(arguments[static_cast<std::size_t>(++i)], options.bills)) return Usage();
    } else if (arg == "--seed" && hasValue) {
      if (!ParseCount(arguments[static_cast<std::size_t>(++i)], options.seed)) return Usage();
    } else if (!arg.starts_with("-") && dir.empty()) {
      // Only the first plain argument is the folder; a second one finds dir set and falls through
      // to the usage text.
      dir = arg;
    } else {
      return Usage();
    }
  }
  // SampleOptions has a default release, so the flag is what makes the option compulsory.
  if (!haveRelease || dir.empty()) return Usage();
  try {
    const auto tables = tools::GenerateSample(store::PathFromUtf8(dir), options);
    std::printf("release %s sample in %s:\n", std::string(tools::ReleaseName(options.release)).c_str(),
                std::string(dir).c_str());
    for (const tools::SampleTable& t : tables) {
      std::printf("  %-16s %10llu records\n", t.file.c_str(), static_cast<unsigned long long>(t.records));
    }
  } catch (const std::exception& e) {
    // Status 1 marks a failed run, apart from 2 for a wrong command line. Tables written before
    // the failure stay.
    std::fprintf(stderr, "gensample: %s\n", e.what());
    return 1;
  }
  return 0;
}
