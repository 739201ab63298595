// Replays fuzz inputs through the fuzz harnesses without libFuzzer, for the normal test build.
//
//   fuzz_replay INPUT|DIR...       feeds every file (a directory: every file in it but *.md, sorted) to the
//                                  table harness
//   fuzz_replay --tables DIR       packs every *.adt in DIR with its memo file and requires each to open
//   fuzz_replay --pack OUT_DIR DIR writes those packed inputs as a seed corpus instead of feeding them
//   fuzz_replay --transfer INPUT|DIR...  feeds every file to the record copy harness
//   fuzz_replay --transfer-random N      feeds N inputs of random bytes (the same on every run) to it
//   fuzz_replay --settings INPUT|DIR...  feeds every file to the settings harness
//   fuzz_replay --settings-random N      feeds it N made-up settings files (the same on every run): INI
//                                        pieces in any order, as bytes or as UTF-16 of either byte order
//   fuzz_replay --manifest INPUT|DIR...  feeds every file to the manifest harness
//
// Any broken expectation aborts (the harness's rule), so the exit status is the verdict.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/settings_harness.h"
#include "fuzz/manifest_harness.h"
#include "fuzz/table_harness.h"
#include "fuzz/transfer_harness.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::vector<fs::path> FilesIn(const fs::path& path) {
  std::vector<fs::path> files;
  if (fs::is_directory(path)) {
    for (const auto& e : fs::directory_iterator(path)) {
      if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  return files;
}

// Every table in `dir` with the memo file of the same base name (any letter case), packed.
std::vector<std::pair<fs::path, std::vector<std::uint8_t>>> PackedTables(const fs::path& dir) {
  std::vector<std::pair<fs::path, std::vector<std::uint8_t>>> out;
  const auto files = FilesIn(dir);
  for (const auto& f : files) {
    if (Lower(f.extension().string()) != ".adt") continue;
    std::vector<std::uint8_t> memo;
    const std::string memoName = Lower(f.stem().string()) + ".adm";
    for (const auto& m : files) {
      if (Lower(m.filename().string()) == memoName) memo = ReadFile(m);
    }
    out.emplace_back(f, fuzz::PackInput(ReadFile(f), memo));
  }
  return out;
}

// A settings file made of the pieces that decide how its lines read, in any order.
std::vector<std::uint8_t> MadeUpSettings(std::mt19937& random) {
  static const char* const kPieces[] = {"[", "]", "Databases", "quarrowbol", "Version", "=", " ", "\t", "\r",
                                        "\n", "\r\n", "\"", "'", ";", "#", "0", "5", "x", "\xC3\xA9", "[Databases]",
                                        "quarrowbol=C:\\data\\;1", "Version=3", "\xEF\xBB\xBF"};
  std::string text;
  for (std::size_t n = random() % 24; n > 0; --n) text += kPieces[random() % std::size(kPieces)];
  std::vector<std::uint8_t> bytes;
  switch (random() % 4) {
    case 0:
    case 1:
      return {text.begin(), text.end()};
    case 2:
      bytes = {0xFF, 0xFE};
      for (const char c : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
      break;
    default:
      bytes = {0xFE, 0xFF};
      for (const char c : text) bytes.insert(bytes.end(), {0, static_cast<std::uint8_t>(c)});
      break;
  }
  if (random() % 8 == 0) bytes.push_back(static_cast<std::uint8_t>(random()));  // half a unit at the end
  return bytes;
}

int Usage() {
  std::fprintf(stderr, "usage: fuzz_replay INPUT|DIR...\n       fuzz_replay --tables DIR\n"
                       "       fuzz_replay --pack OUT_DIR DIR\n       fuzz_replay --transfer INPUT|DIR...\n"
                       "       fuzz_replay --transfer-random N\n       fuzz_replay --settings INPUT|DIR...\n"
                       "       fuzz_replay --settings-random N\n       fuzz_replay --manifest INPUT|DIR...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args[0] == "--tables" && args.size() == 2) {
    const auto tables = PackedTables(args[1]);
    for (const auto& [path, input] : tables) {
      std::fprintf(stderr, "%s\n", path.filename().c_str());
      fuzz::ReadTableFromBytes(input, /*expectOpen=*/true);
    }
    std::printf("%zu tables opened and read\n", tables.size());
    return tables.empty() ? 1 : 0;
  }
  if (args[0] == "--pack" && args.size() == 3) {
    fs::create_directories(args[1]);
    const auto tables = PackedTables(args[2]);
    for (const auto& [path, input] : tables) {
      std::ofstream(fs::path(args[1]) / (path.filename().string() + ".seed"), std::ios::binary)
          .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    std::printf("%zu seeds written\n", tables.size());
    return 0;
  }
  if (args[0] == "--transfer-random" && args.size() == 2) {
    const unsigned long count = std::stoul(args[1]);
    std::mt19937 random(20261217);
    std::vector<std::uint8_t> input;
    for (unsigned long i = 0; i < count; ++i) {
      input.resize(random() % 2048);
      for (std::uint8_t& b : input) b = static_cast<std::uint8_t>(random());
      fuzz::CopyRecordsBothWays(input);
    }
    std::printf("%lu record copy steps made up and run both ways\n", count);
    return 0;
  }
  if (args[0] == "--settings-random" && args.size() == 2) {
    const unsigned long count = std::stoul(args[1]);
    std::mt19937 random(20261218);
    for (unsigned long i = 0; i < count; ++i) fuzz::SaveSettingsFromBytes(MadeUpSettings(random));
    std::printf("%lu settings files made up and saved\n", count);
    return 0;
  }
  const bool transfer = args[0] == "--transfer", settings = args[0] == "--settings";
  const bool manifest = args[0] == "--manifest";
  if (transfer || settings || manifest) args.erase(args.begin());
  std::size_t count = 0;
  for (const auto& a : args) {
    for (const auto& f : FilesIn(a)) {
      std::fprintf(stderr, "%s\n", f.filename().c_str());
      if (transfer) {
        const std::vector<std::uint8_t> input = ReadFile(f);
        fuzz::CopyRecordsBothWays(input);
      } else if (settings) {
        fuzz::SaveSettingsFromBytes(ReadFile(f));
      } else if (manifest) {
        fuzz::ReadManifestFromBytes(ReadFile(f));
      } else {
        fuzz::ReadTableFromBytes(ReadFile(f));
      }
      ++count;
    }
  }
  std::printf("%zu inputs replayed\n", count);
  return 0;
}
