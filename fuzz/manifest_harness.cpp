/*
 * Checks the manifest reader by a round trip: the input is parsed, written as text and parsed
 * again, and both the two parsed values and the two texts must agree. The first expectation that
 * fails prints its reason and aborts.
 */
#include "fuzz/manifest_harness.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/backup/manifest.h"

namespace fuzz {
namespace {

[[noreturn]] void Broken(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "manifest contract broken: %.*s %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace

void ReadManifestFromBytes(std::span<const std::uint8_t> input) {
  const std::string text(input.begin(), input.end());
  shell::Manifest read;
  try {
    read = shell::Manifest::Parse(text);
  } catch (const shell::ManifestError& e) {
    const std::string_view message = e.what();
    // A refusal passes only if its message opens with one of these two phrases, so new wording in
    // the reader has to be matched here.
    if (!message.starts_with("its manifest ") && !message.starts_with("it is not ")) Broken("refusal without its reason:", message);
    return;
  }
  const std::string written = read.Text();
  if (!shell::StartsAsManifest(written.substr(0, shell::ManifestStartBytes()))) Broken("written text not a manifest:", written);
  shell::Manifest again;
  try {
    again = shell::Manifest::Parse(written);
  } catch (const shell::ManifestError& e) {
    Broken("what was read, written again, is refused:", e.what());
  }
  if (!(again == read)) Broken("what was read, written again, reads otherwise:", written);
  // Compared with the first written text, not with the input.
  if (again.Text() != written) Broken("what was read, written again, is written otherwise:", written);
}

}  // namespace fuzz
