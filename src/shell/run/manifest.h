#pragma once
// The manifest of the copy a run makes (run_copy.h): what was copied, and how the run left each file.
//
// manifest.txt, one item per line, the file name last so that it may hold blanks:
//   quarrow-upgrade-copy 1
//   program upgrade5x
//   made 2026-12-16 13:49:00
//   file <size> <sha256> <name>     a file copied, as it was before the run
//   created <name>                  a file the run may create, absent before it
//   copied                          the copy is whole
//   left <sha256> <name>            after the run: each file as the run left it ("-" when absent)
//   completed yes|no                after the run: whether it reached its completion

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

inline constexpr char kManifestMagic[] = "quarrow-upgrade-copy 1";

struct ManifestEntry {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;
};

struct Manifest {
  std::string program;
  std::string made;
  std::vector<ManifestEntry> files;
  std::vector<std::string> created;
  bool copied = false;
  std::vector<std::pair<std::string, std::string>> left;  // name, digest or "-"
  std::optional<bool> completed;

  std::string Text() const;
  // Throws std::runtime_error naming what is wrong with the text.
  static Manifest Parse(const std::string& text);
};

}  // namespace shell
