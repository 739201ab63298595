/*
 * Turns a Manifest into text and back, and refuses text that breaks the format. Parse takes the
 * version from the first line, looks up each further line in kKinds, checks its place and count
 * there, and lets that row's reader fill the Manifest; CheckWhole then judges what spans several
 * lines. Text() writes the lines in the same order, so the two must change together. The readers
 * and checks report by throwing ManifestError, so a caller gets a fully checked Manifest or none.
 * ReadManifest and WriteManifest connect this to the file in a copy's folder.
 */
#include "shell/backup/manifest.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <set>

#include "store/disk_names.h"
#include "store/utf8_path.h"
#include "store/whole_file.h"

namespace shell {
namespace {

// The closing blank belongs to the prefix: the version's digits begin right after it.
constexpr std::string_view kFormat = "quarrow-upgrade-copy ";
constexpr std::size_t kSha256Size = 64;
constexpr std::size_t kBlockDigestSize = 32;
constexpr std::string_view kAbsent = kAbsentDigest;

std::size_t DigestSize(int version) { return version == 1 ? kSha256Size : kBlockDigestSize; }

// Marked noreturn because the readers carry on after calling it as if the line were good, with no
// return of their own.
[[noreturn]] void Damaged(std::string_view line) {
  throw ManifestError("its manifest has a damaged line: " + std::string(line));
}

// Checks lead and continuation bytes, then the decoded value, since bytes of the right shape can
// still spell a character wrongly. C0 AF has a valid shape but decodes to 0x2F, below the 0x80
// that two bytes must reach, and is refused.
bool WellFormedUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, values past the end of Unicode, and the surrogates, which UTF-8 may
    // not encode.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The copy holds only files of the 6.xx folder itself, by their plain names: a name that reaches elsewhere
// (a folder, "..", a whole path) was not written by a run, and a restore would change a file not its own.
std::string PlainName(std::string_view name, std::string_view line) {
  if (name.empty() || !WellFormedUtf8(name)) Damaged(line);
  // Separators of both kinds and the colon are refused on every platform, so the same manifest is
  // judged alike wherever it is read.
  if (name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos) {
    throw ManifestError("its manifest names a file outside the 6.xx folder: " + std::string(name));
  }
  return std::string(name);
}

// Upper-case hex is refused, so a digest has a single spelling and can be compared as text.
bool IsDigest(std::string_view text, int version) {
  return text.size() == DigestSize(version) &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "<first> <rest>", the rest possibly holding blanks.
std::pair<std::string_view, std::string_view> FirstField(std::string_view fields, std::string_view line) {
  // Splits at the first blank only, which leaves the blanks in a file name alone. The first part
  // may come out empty; the callers check for that. Both parts are views into the parsed text.
  const std::size_t blank = fields.find(' ');
  if (blank == std::string_view::npos) Damaged(line);
  return {fields.substr(0, blank), fields.substr(blank + 1)};
}

void ReadProgram(std::string_view fields, std::string_view line, Manifest& m) {
  if (fields.empty() || !WellFormedUtf8(fields)) Damaged(line);
  m.program = std::string(fields);
}

void ReadMade(std::string_view fields, std::string_view line, Manifest& m) {
  if (fields.empty() || !WellFormedUtf8(fields)) Damaged(line);
  m.made = std::string(fields);
}

// The 6.xx folder the copy was made of.
void ReadFolder(std::string_view fields, std::string_view line, Manifest& m) {
  if (fields.empty() || !WellFormedUtf8(fields)) Damaged(line);
  m.folder = std::string(fields);
}

void ReadFolderId(std::string_view fields, std::string_view line, Manifest& m) {
  // The length is in bytes, the same measure by which ManifestBytesAtMost allows for this field.
  if (fields.empty() || fields.size() > kFolderIdAtMost || fields.find(' ') != std::string_view::npos ||
      !WellFormedUtf8(fields)) {
    Damaged(line);
  }
  m.folderId = std::string(fields);
}

void ReadFile(std::string_view fields, std::string_view line, Manifest& m) {
  const auto [size, rest] = FirstField(fields, line);
  // For "120 <digest> my table" the first split gives "120", this one the digest, and the name
  // keeps its blank.
  const auto [digest, name] = FirstField(rest, line);
  ManifestEntry e;
  // from_chars reports a number too big for 64 bits as an error and accepts no sign here;
  // comparing `end` refuses trailing characters, as in "12x".
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), e.size);
  if (size.empty() || error != std::errc() || end != size.data() + size.size() || !IsDigest(digest, m.version)) {
    Damaged(line);
  }
  e.digest = std::string(digest);
  e.name = PlainName(name, line);
  m.files.push_back(std::move(e));
}

void ReadCreated(std::string_view fields, std::string_view line, Manifest& m) {
  m.created.push_back(PlainName(fields, line));
}

void ReadCopied(std::string_view, std::string_view, Manifest& m) { m.copied = true; }

void ReadLeft(std::string_view fields, std::string_view line, Manifest& m) {
  const auto [digest, name] = FirstField(fields, line);
  if (digest != kAbsent && !IsDigest(digest, m.version)) Damaged(line);
  m.left.emplace_back(PlainName(name, line), std::string(digest));
}

void ReadWriting(std::string_view fields, std::string_view line, Manifest& m) {
  // Goes into the same list as the "left" lines, because their order relative to each other tells
  // whether a file was still being written.
  m.left.emplace_back(PlainName(fields, line), std::string(Manifest::kWriting));
}

void ReadClosed(std::string_view fields, std::string_view line, Manifest& m) {
  // Success is never recorded, so "no" is the one value Text() writes.
  if (fields != "no") Damaged(line);
  m.closeFailed = true;
}

void ReadCompleted(std::string_view fields, std::string_view line, Manifest& m) {
  if (fields != "yes" && fields != "no") Damaged(line);
  // Being optional, the field keeps "no" apart from a run that recorded no end.
  m.completed = fields == "yes";
}

// The kinds of line, in the order they come in (kinds of one rank in any order among themselves).
struct LineKind {
  std::string_view keyword;
  // Parse lets the rank stay equal or rise from line to line, never fall.
  int rank;
  int since;        // the first version that has it
  bool once;        // at most one such line
  bool required;
  bool hasFields;   // "<keyword> <fields>", or the keyword alone
  void (*read)(std::string_view fields, std::string_view line, Manifest& m);
};

// "writing" and "left" share rank 7, which is what lets them interleave. The folder lines are not
// required, so a version 2 manifest without them still parses.
constexpr LineKind kKinds[] = {
    {"program", 0, 1, true, true, true, ReadProgram},
    {"made", 1, 1, true, true, true, ReadMade},
    {"folder", 2, 2, true, false, true, ReadFolder},
    {"folder-id", 3, 2, true, false, true, ReadFolderId},
    {"file", 4, 1, false, false, true, ReadFile},
    {"created", 5, 1, false, false, true, ReadCreated},
    {"copied", 6, 1, true, false, false, ReadCopied},
    {"writing", 7, 2, false, false, true, ReadWriting},
    {"left", 7, 1, false, false, true, ReadLeft},
    {"completed", 8, 1, true, false, true, ReadCompleted},
    {"closed", 9, 2, true, false, true, ReadClosed},
};

// The digits must fill the rest of the line and not begin with 0, so "02" is not taken for 2.
int VersionOf(std::string_view first) {
  if (!first.starts_with(kFormat)) throw ManifestError("it is not a copy made by these programs");
  const std::string_view digits = first.substr(kFormat.size());
  int version = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  if (digits.empty() || digits[0] == '0' || error != std::errc() || end != digits.data() + digits.size()) {
    throw ManifestError("it is not a copy made by these programs");
  }
  // Judged before any further line is read, so a later format is reported as such and not as a
  // damaged line.
  if (version > kManifestVersion) {
    throw ManifestError("its manifest was written by a later version of these programs (format " +
                        std::to_string(version) + "), which this one cannot read");
  }
  return version;
}

// What no single line shows: a name listed twice, the end of a file never listed.
void CheckWhole(const Manifest& m) {
  // `completed` is tested for being present, not for its value: "completed no" without "copied" is
  // refused just as "completed yes" is.
  if (!m.copied && (!m.left.empty() || m.completed || m.closeFailed)) {
    throw ManifestError("its manifest records the end of a run whose copy was never finished");
  }
  std::set<std::string> listed;
  // One set serves both lists, so a name that is both copied and created is refused as well.
  auto once = [&listed](const std::string& name) {
    if (!listed.insert(name).second) throw ManifestError("its manifest lists " + name + " twice");
  };
  for (const ManifestEntry& e : m.files) once(e.name);
  for (const std::string& name : m.created) once(name);
  // The run creates nothing but the stale name of an index file it copied; any other name would have a
  // restore remove a file the run never made.
  for (const std::string& name : m.created) {
    const std::optional<store::NameOnDisk> read = store::ReadName(name);
    const std::optional<store::NameOnDisk> index = read ? store::ReadName(read->of) : std::nullopt;
    // Runs even when the name could not be read, hence the test of `read` inside the lambda.
    const bool copiedIndex = std::any_of(m.files.begin(), m.files.end(), [&](const ManifestEntry& e) {
      return read && e.name == read->of;
    });
    if (!read || read->kind != store::NameKind::kStaleIndex || !index || index->kind != store::NameKind::kIndex ||
        !copiedIndex) {
      throw ManifestError("its manifest says the run created " + name +
                          ", which is not the stale name of an index file it copied");
    }
  }
  std::set<std::string> left;
  for (const auto& [name, digest] : m.left) {
    if (!listed.contains(name)) {
      throw ManifestError("its manifest records how the run " + std::string(digest == Manifest::kWriting ? "wrote " : "left ") +
                          name + ", which it did not copy");
    }
    // Version 1 recorded every file once, at the run's end.
    if (m.version == 1 && !left.insert(name).second) throw ManifestError("its manifest records twice how the run left " + name);
  }
}

}  // namespace

// Checks nothing itself: the lines must come out in the order of the ranks in kKinds, or Parse
// would refuse them. The run's lines keep the order of `left`.
std::string Manifest::Text() const {
  std::string out = std::string(kFormat) + std::to_string(version) + "\n";
  out += "program " + program + "\nmade " + made + "\n";
  if (folder) out += "folder " + *folder + "\n";
  if (folderId) out += "folder-id " + *folderId + "\n";
  for (const ManifestEntry& f : files) out += "file " + std::to_string(f.size) + " " + f.digest + " " + f.name + "\n";
  for (const std::string& name : created) out += "created " + name + "\n";
  if (copied) out += "copied\n";
  for (const auto& [name, digest] : left) {
    out += digest == kWriting ? "writing " + name + "\n" : "left " + digest + " " + name + "\n";
  }
  if (completed) out += std::string("completed ") + (*completed ? "yes" : "no") + "\n";
  if (closeFailed) out += "closed no\n";
  return out;
}

std::map<std::string, std::optional<std::string>> Manifest::LeftAtEnd() const {
  std::map<std::string, std::optional<std::string>> at;
  for (const auto& [name, digest] : left) {
    // Later lines replace earlier ones. A file with "writing", "left", "writing" ends as nullopt,
    // one with "writing", "left" as its digest; a file the run never recorded has no key at all.
    at[name] = digest == kWriting ? std::nullopt : std::optional<std::string>(digest);
  }
  return at;
}

Manifest Manifest::Parse(std::string_view text) {
  const std::size_t firstEnd = text.find('\n');
  // Without a line end the whole text is the first line; the loop below is then skipped and the
  // missing required lines are reported.
  const int version = VersionOf(text.substr(0, firstEnd));
  Manifest m;
  m.version = version;
  int last = 0;  // the rank of the line before
  bool seen[std::size(kKinds)] = {};
  // `at` is the position of the line end before the line to read. In "a\nb\n" it starts at 1, the
  // line is the one character from 2 up to the line end at 3, and with `at` at 3 nothing follows,
  // so the loop stops.
  for (std::size_t at = firstEnd; at != std::string_view::npos && at + 1 < text.size();) {
    const std::size_t end = text.find('\n', at + 1);
    const std::string_view line = text.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    at = end;
    if (line.empty()) continue;
    // A line ended by "\r\n" (an editor's) or holding any other control character is not the run's.
    if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) Damaged(line);
    const std::size_t blank = line.find(' ');
    const std::string_view keyword = line.substr(0, blank);
    // A kind newer than the text's version counts as unknown: a "folder" line in a version 1
    // manifest is refused, not skipped.
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const LineKind& k) { return k.keyword == keyword && k.since <= version; });
    if (kind == std::end(kKinds)) throw ManifestError("its manifest has a line it does not know: " + std::string(line));
    const auto index = static_cast<std::size_t>(kind - std::begin(kKinds));
    // Refuses a keyword without its fields, and "copied" with anything after it, even a single
    // blank.
    if (kind->hasFields != (blank != std::string_view::npos)) Damaged(line);
    if (kind->rank < last) throw ManifestError("its manifest has its lines out of order: " + std::string(line));
    if (kind->once && seen[index]) throw ManifestError("its manifest has a line twice: " + std::string(line));
    kind->read(kind->hasFields ? line.substr(blank + 1) : std::string_view(), line, m);
    seen[index] = true;
    last = kind->rank;
  }
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (kKinds[i].required && !seen[i]) {
      throw ManifestError("its manifest lacks its \"" + std::string(kKinds[i].keyword) + "\" line");
    }
  }
  // Must come last, since it compares lists that are complete only after every line is read.
  CheckWhole(m);
  return m;
}

// Looks at one digit and does not ask whether this program can read the version, so a copy made by
// a later one is still recognised as a copy.
bool StartsAsManifest(std::string_view start) {
  return start.size() > kFormat.size() && start.starts_with(kFormat) && start[kFormat.size()] >= '1' &&
         start[kFormat.size()] <= '9';
}

std::size_t ManifestStartBytes() { return kFormat.size() + 1; }

std::uint64_t ManifestBytesAtMost(std::string_view program, std::string_view folder, std::span<const std::string> names,
                                  std::size_t stepsPerFile) {
  // Measured by rendering a made-up manifest through Text(), so the layout of the lines is not
  // repeated here. The time and digests stand in by length alone.
  Manifest widest;
  widest.program = std::string(program);
  widest.made = "0000-00-00 00:00:00";
  widest.folder = std::string(folder);
  widest.folderId = std::string(kFolderIdAtMost, '0');
  const std::string digest(DigestSize(widest.version), '0');
  for (const std::string& name : names) {
    // The largest 64-bit size takes 20 digits.
    widest.files.push_back({name, std::numeric_limits<std::uint64_t>::max(), digest});
    // Each step that writes it, then the run's end, and once more after a failure to close.
    for (std::size_t step = 0; step < stepsPerFile; ++step) {
      widest.left.emplace_back(name, std::string(Manifest::kWriting));
      widest.left.emplace_back(name, digest);
    }
    widest.left.emplace_back(name, digest);
    widest.left.emplace_back(name, digest);
  }
  widest.copied = true;
  widest.completed = false;
  widest.closeFailed = true;
  return widest.Text().size();
}

Manifest ReadManifest(store::FileSystem& files, const std::filesystem::path& copyFolder) {
  // A StoreError from here passes through unchanged; CopiesIn uses its kind to tell a missing
  // manifest from one that cannot be read.
  const auto file = files.Open(copyFolder / store::PathFromUtf8(store::kManifestName), store::OpenMode::kShared);
  std::string text(static_cast<std::size_t>(file->Size()), '\0');
  file->ReadAt(0, std::as_writable_bytes(std::span(text.data(), text.size())));
  return Manifest::Parse(text);
}

void WriteManifest(store::FileSystem& files, const std::filesystem::path& copyFolder, const Manifest& manifest) {
  const std::filesystem::path path = copyFolder / store::PathFromUtf8(store::kManifestName);
  // A false result is turned into an exception, so callers have one kind of failure to handle.
  if (!store::WriteWholeFile(files, path, manifest.Text())) {
    throw store::StoreError(store::StoreError::Kind::kIO,
                            "cannot write '" + store::Utf8(path) + "': no new file may be created in its folder");
  }
}

}  // namespace shell
