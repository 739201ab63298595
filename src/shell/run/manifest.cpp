/*
 * Turns a Manifest into lines of text and back. Text leaves out the lines of what is not set.
 * Parse demands the first line Text writes, tells the others apart by keyword and throws on a
 * non-empty one it cannot place, so its caller gets a Manifest or an exception. File names pass
 * through PlainName before they are stored.
 */
#include "shell/run/manifest.h"

#include <sstream>
#include <stdexcept>

namespace shell {
namespace {

// The copy holds only files of the 6.xx folder itself, by their plain names: a name that reaches elsewhere
// (a folder, "..", a whole path) was not written by a run, and a restore would change a file not its own.
const std::string& PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) {
    throw std::runtime_error("its manifest names a file outside the 6.xx folder: " + name);
  }
  // This is the caller's own string, perhaps a temporary: copy it within the same statement.
  return name;
}

}  // namespace

std::string Manifest::Text() const {
  std::ostringstream out;
  out << kManifestMagic << "\nprogram " << program << "\nmade " << made << "\n";
  for (const ManifestEntry& f : files) out << "file " << f.size << " " << f.sha256 << " " << f.name << "\n";
  for (const std::string& name : created) out << "created " << name << "\n";
  if (copied) out << "copied\n";
  for (const auto& [name, digest] : left) out << "left " << digest << " " << name << "\n";
  // No line at all means the end was not recorded, which differs from "completed no".
  if (completed) out << "completed " << (*completed ? "yes" : "no") << "\n";
  return out.str();
}

Manifest Manifest::Parse(const std::string& text) {
  Manifest m;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kManifestMagic) throw std::runtime_error("it is not a copy made by these programs");
  auto rest = [&line](std::size_t from) { return from <= line.size() ? line.substr(from) : std::string(); };
  while (std::getline(in, line)) {
    if (line.starts_with("program ")) {
      m.program = rest(8);
    } else if (line.starts_with("made ")) {
      m.made = rest(5);
    } else if (line.starts_with("file ")) {
      std::istringstream fields(rest(5));
      ManifestEntry e;
      fields >> e.size >> e.sha256;
      // Drops just the blank after the digest; getline then keeps those inside the name, as in "my
      // file.dbf".
      fields.get();
      std::getline(fields, e.name);
      // A size that is not a number stops short of the end and is caught here; a line cut off
      // after its size reaches the end and is caught below, its name being empty.
      if (!fields && !fields.eof()) throw std::runtime_error("its manifest has a damaged line: " + line);
      if (e.name.empty() || e.sha256.size() != 64) throw std::runtime_error("its manifest has a damaged line: " + line);
      PlainName(e.name);
      m.files.push_back(std::move(e));
    } else if (line.starts_with("created ")) {
      m.created.push_back(PlainName(rest(8)));
    } else if (line == "copied") {
      m.copied = true;
    } else if (line.starts_with("left ")) {
      const std::string item = rest(5);
      // The first blank ends the digest: "left - a b.dbf" gives "-" and "a b.dbf".
      const std::size_t blank = item.find(' ');
      if (blank == std::string::npos) throw std::runtime_error("its manifest has a damaged line: " + line);
      m.left.emplace_back(PlainName(item.substr(blank + 1)), item.substr(0, blank));
    } else if (line == "completed yes" || line == "completed no") {
      m.completed = line == "completed yes";
    } else if (!line.empty()) {
      throw std::runtime_error("its manifest has a line it does not know: " + line);
    }
  }
  return m;
}

}  // namespace shell
