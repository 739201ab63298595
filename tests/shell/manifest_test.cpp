// The copy's manifest: written and read back the same, the text the first version wrote still read, and
// every text a run would not write refused whole, with its reason.
#include "shell/backup/manifest.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using shell::Manifest;
using shell::ManifestEntry;

// Digests of 32 hexadecimal digits belong to the current format and those of 64 digits to version
// 1. Each length is refused in the other version, and the tests below use that.
const std::string kDigestA(32, 'a');
const std::string kDigestB = "0123456789abcdef0123456789abcdef";
const std::string kShaA(64, 'a');
const std::string kShaB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kWriting(Manifest::kWriting);

// A manifest with every kind of line, which the other tests cut down or damage. They search for
// its exact texts and cut its list of left entries by position, so a change here has to be
// followed there.
Manifest Finished() {
  Manifest m;
  m.program = "upgrade5x";
  m.made = "2026-12-16 13:49:00";
  m.folder = "/srv/quarrow/data 6";
  m.folderId = "2049:1835011";
  // The entries cover awkward input: a name with two blanks in a row, a name outside ASCII, an
  // empty file and the largest 64-bit size.
  m.files = {{"BOLH.ADT", 4096, kDigestA}, {"name with  blanks.adm", 0, kDigestB}, {"BOLH.ADI", 12, kDigestB},
             {"prgd.adt", std::numeric_limits<std::uint64_t>::max(), kDigestA}, {"Ärger.ADT", 7, kDigestB}};
  m.created = {"BOLH.ADI.stale"};
  m.copied = true;
  // Step by step: a file marked before its step writes it, left when the step is on the device; BOLH.ADT
  // is written by two steps.
  m.left = {{"BOLH.ADT", kWriting}, {"BOLH.ADI.stale", kWriting}, {"BOLH.ADT", kDigestA}, {"BOLH.ADI.stale", "-"},
            {"name with  blanks.adm", kWriting}, {"prgd.adt", kWriting}, {"name with  blanks.adm", kDigestA},
            {"prgd.adt", kDigestA}, {"BOLH.ADT", kWriting}, {"Ärger.ADT", kDigestB}, {"BOLH.ADT", kDigestB}};
  m.completed = false;
  m.closeFailed = true;
  return m;
}

TEST(ManifestTest, EveryStageOfTheCopyReadsBackAsWritten) {
  // Each stage is made from the one before by taking something away, so the order matters. The
  // left entries and the end of the run are removed before copied becomes false, because Parse
  // refuses a run's record without a finished copy.
  std::vector<Manifest> manifests;
  Manifest m = Finished();
  manifests.push_back(m);
  m.closeFailed = false;
  manifests.push_back(m);
  m.completed = true;
  manifests.push_back(m);
  // Unset is a third state beside yes and no: the text then has no completed line at all.
  m.completed.reset();
  manifests.push_back(m);  // the run stopped before it recorded its end
  // The first five entries end with "name with  blanks.adm" marked as being written and no later
  // entry that settles it.
  m.left.resize(5);
  manifests.push_back(m);  // the run stopped while writing a step's files
  m.left.clear();
  manifests.push_back(m);  // as the copy writes it
  m.copied = false;
  manifests.push_back(m);
  m.folder.reset();
  m.folderId.reset();
  manifests.push_back(m);  // a system that could not tell the folder's path or identity
  m.files.clear();
  m.created.clear();
  manifests.push_back(m);
  for (const Manifest& written : manifests) {
    const std::string text = written.Text();
    const Manifest read = Manifest::Parse(text);
    // Comparing the values shows that nothing is lost, and comparing the texts shows that there is
    // only one way to write them. The last check passes just the first bytes, as a caller would
    // who wants to recognize a manifest without reading it all. substr simply returns less when
    // the text is shorter.
    EXPECT_EQ(read, written) << text;
    EXPECT_EQ(read.Text(), text);
    EXPECT_TRUE(shell::StartsAsManifest(text.substr(0, shell::ManifestStartBytes())));
  }
}

// A copy made before the format changes stays restorable: its text, as the first version wrote it.
TEST(ManifestTest, AVersionOneManifestIsRead) {
  const std::string text =
      "quarrow-upgrade-copy 1\n"
      "program upgrade5x\n"
      "made 2026-12-16 13:49:00\n"
      "file 4096 " + kShaA + " BOLH.ADT\n"
      "file 0 " + kShaB + " name with  blanks.adm\n"
      "file 12 " + kShaA + " BOLH.ADI\n"
      "created BOLH.ADI.stale\n"
      "copied\n"
      "left " + kShaB + " BOLH.ADT\n"
      "left - BOLH.ADI.stale\n"
      "completed yes\n";
  Manifest expected;
  expected.version = 1;
  expected.program = "upgrade5x";
  expected.made = "2026-12-16 13:49:00";
  expected.files = {{"BOLH.ADT", 4096, kShaA}, {"name with  blanks.adm", 0, kShaB}, {"BOLH.ADI", 12, kShaA}};
  expected.created = {"BOLH.ADI.stale"};
  expected.copied = true;
  expected.left = {{"BOLH.ADT", kShaB}, {"BOLH.ADI.stale", "-"}};
  expected.completed = true;
  EXPECT_EQ(Manifest::Parse(text), expected);
  // Writing keeps the version that was read: the text comes out as version 1 again, with its long
  // digests, and is not converted to the current format.
  EXPECT_EQ(Manifest::Parse(text).Text(), text);
  EXPECT_TRUE(Manifest::Parse(text).Sha256Digests());
  // What version 1 never wrote stays refused in it: block digests, the lines of the step-by-step record.
  const auto refused = [&](const std::string& from, const std::string& to, const std::string& reason) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    try {
      Manifest::Parse(changed);
      ADD_FAILURE() << "read: " << changed;
    } catch (const shell::ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  };
  refused("left " + kShaB, "left " + kDigestB, "a damaged line: left");
  refused("copied\n", "copied\nwriting BOLH.ADT\n", "a line it does not know: writing BOLH.ADT");
  refused("completed yes\n", "completed yes\nclosed no\n", "a line it does not know: closed no");
  // Version 1 has one left line for each file, so a repeated name is an error there. In the
  // current format a file may appear once for each step that touches it.
  refused("left - BOLH.ADI.stale", "left - BOLH.ADT", "records twice how the run left BOLH.ADT");
  refused("file 4096", "folder /srv/data\nfile 4096", "a line it does not know: folder /srv/data");
}

TEST(ManifestTest, TheLastLineOfAFileTellsHowTheRunLeftIt) {
  // LeftAtEnd reduces the step-by-step list to one result per name, and the last entry wins:
  // BOLH.ADT appears with both digests and ends with the second.
  const auto at = Finished().LeftAtEnd();
  EXPECT_EQ(at.at("BOLH.ADT"), kDigestB);
  EXPECT_EQ(at.at("BOLH.ADI.stale"), "-");
  Manifest stopped = Finished();
  // Nine entries remain, the last of which marks BOLH.ADT as being written again. Its earlier
  // digest no longer counts, so the result is a name without a value. The entry for "Ärger.ADT"
  // was the tenth and is cut off, so that name is missing from the result altogether. Callers have
  // to tell these two cases apart.
  stopped.left.resize(9);  // stopped while the second step writing BOLH.ADT was under way
  EXPECT_EQ(stopped.LeftAtEnd().at("BOLH.ADT"), std::nullopt);
  EXPECT_EQ(stopped.LeftAtEnd().at("prgd.adt"), kDigestA);
  EXPECT_FALSE(stopped.LeftAtEnd().contains("Ärger.ADT"));
}

TEST(ManifestTest, ATextARunWouldNotWriteIsRefusedWithItsReason) {
  const std::string whole = Finished().Text();
  // Works on a copy, so each case differs from the valid text in one place only. The first
  // occurrence is the one replaced, which is why some cases include the neighboring line to pick
  // the right one. The deduced return type is a plain string, not a reference to the local one.
  auto replaced = [&whole](const std::string& from, const std::string& to) {
    std::string text = whole;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string fileLine = "file 4096 " + kDigestA + " BOLH.ADT\n";
  // Each row damages one rule: the header, the order of lines, lines that may appear only once,
  // the digest's length and lower case, the names, or the links between lines.
  // 18446744073709551616 is one more than 64 bits can hold. A created name must be that of a
  // listed index plus ".stale", so BOLH.ADT.stale fails because it is built on a table. Relabeled
  // as version 1, the text fails at its folder line, which that version does not know.
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "it is not a copy made by these programs"},
      {"hello\n", "it is not a copy made by these programs"},
      {replaced("copy 2\n", "copy \n"), "it is not a copy made by these programs"},
      {replaced("copy 2\n", "copy 02\n"), "it is not a copy made by these programs"},
      {replaced("copy 2\n", "copy 3\n"), "written by a later version of these programs (format 3)"},
      {replaced("copy 2\n", "copy 99999999999\n"), "it is not a copy made by these programs"},
      {replaced("copy 2\n", "copy 1\n"), "a line it does not know: folder /srv"},
      {replaced("folder-id 2049:1835011", "folder-id 2049 1835011"), "a damaged line: folder-id 2049 1835011"},
      {replaced("folder-id 2049:1835011", "folder-id " + std::string(65, '1')), "a damaged line: folder-id 111"},
      {replaced("folder /srv/quarrow/data 6\n", "folder \n"), "a damaged line: folder "},
      {replaced("folder /srv/quarrow/data 6\nfolder-id 2049:1835011\n", "folder-id 2049:1835011\nfolder /srv\n"),
       "lines out of order: folder /srv"},
      {replaced("created BOLH.ADI.stale", "created notes.txt"), "created notes.txt, which is not the stale name of an index"},
      {replaced("created BOLH.ADI.stale", "created prgh.ADI.stale"), "created prgh.ADI.stale, which is not the stale"},
      {replaced("created BOLH.ADI.stale", "created BOLH.ADT.stale"), "created BOLH.ADT.stale, which is not the stale"},
      {replaced("copied\n", "copied\nmoved x\n"), "a line it does not know: moved x"},
      {replaced(fileLine, "file 4096 " + kDigestA.substr(1) + " BOLH.ADT\n"), "a damaged line: file 4096"},
      {replaced(fileLine, "file 4096 " + std::string(32, 'A') + " BOLH.ADT\n"), "a damaged line: file 4096"},
      {replaced(fileLine, "file 4096 " + kShaA + " BOLH.ADT\n"), "a damaged line: file 4096"},
      {replaced(fileLine, "file +4096 " + kDigestA + " BOLH.ADT\n"), "a damaged line: file +4096"},
      {replaced(fileLine, "file 18446744073709551616 " + kDigestA + " BOLH.ADT\n"), "a damaged line: file 1844"},
      {replaced(fileLine, "file 4096 " + kDigestA + "\n"), "a damaged line: file 4096"},
      {replaced(fileLine, "file 4096 " + kDigestA + " \n"), "a damaged line: file 4096"},
      {replaced(fileLine, "file 4096 " + kDigestA + " BOLH\xC3.ADT\n"), "a damaged line: file 4096"},
      {replaced(fileLine, "file 4096 " + kDigestA + " BOLH.ADT\r\n"), "a damaged line: file 4096"},
      {replaced(fileLine, "file 4096 " + kDigestA + " ../BOLH.ADT\n"), "names a file outside the 6.xx folder: ../BOLH.ADT"},
      {replaced("created BOLH.ADI.stale", "created C:BOLH.ADI"), "names a file outside the 6.xx folder: C:BOLH.ADI"},
      {replaced("left - BOLH.ADI.stale", "left - .."), "names a file outside the 6.xx folder: .."},
      {replaced("left - BOLH.ADI.stale", "left x BOLH.ADI.stale"), "a damaged line: left x"},
      {replaced("left - BOLH.ADI.stale", "left -"), "a damaged line: left -"},
      {replaced("writing prgd.adt", "writing ../prgd.adt"), "names a file outside the 6.xx folder: ../prgd.adt"},
      {replaced("writing prgd.adt", "writing"), "a damaged line: writing"},
      {replaced("writing prgd.adt", "writing other.ADT"), "how the run wrote other.ADT, which it did not copy"},
      {replaced("closed no", "closed yes"), "a damaged line: closed yes"},
      {replaced("closed no\n", "closed no\nclosed no\n"), "a line twice: closed no"},
      {replaced("completed no\nclosed no\n", "closed no\ncompleted no\n"), "lines out of order: completed no"},
      {replaced("copied\nwriting BOLH.ADT\n", "writing BOLH.ADT\ncopied\n"), "lines out of order: copied"},
      {replaced("copied\n", "copied yes\n"), "a damaged line: copied yes"},
      {replaced("completed no", "completed maybe"), "a damaged line: completed maybe"},
      {replaced("program upgrade5x\n", "program \n"), "a damaged line: program "},
      {replaced("program upgrade5x\n", ""), "lacks its \"program\" line"},
      {replaced("made 2026-12-16 13:49:00\n", ""), "lacks its \"made\" line"},
      {replaced("program upgrade5x\n", "program upgrade5x\nprogram upgrade4x\n"), "a line twice: program upgrade4x"},
      {replaced("completed no\n", "completed no\ncompleted yes\n"), "a line twice: completed yes"},
      {replaced("copied\n", "copied\n" + fileLine), "lines out of order: file 4096"},
      {replaced("program upgrade5x\nmade 2026-12-16 13:49:00\n", "made 2026-12-16 13:49:00\nprogram upgrade5x\n"),
       "lines out of order: program upgrade5x"},
      {replaced("copied\n", ""), "the end of a run whose copy was never finished"},
      {replaced("created BOLH.ADI.stale", "created BOLH.ADT"), "lists BOLH.ADT twice"},
      {replaced("left - BOLH.ADI.stale", "left - other.ADT"), "how the run left other.ADT, which it did not copy"},
  };
  // All rows are tried even after a failure. Only ManifestError counts as a refusal, and another
  // exception ends the test.
  for (const auto& c : cases) {
    try {
      Manifest::Parse(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const shell::ManifestError& e) {
      // The reason only has to occur somewhere in the message, so a row can give the beginning of
      // a long damaged line.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what() << "\nfor:\n" << c.text;
    }
  }
}

TEST(ManifestTest, BlankLinesAndAMissingLastLineEndAreRead) {
  std::string text = Finished().Text();
  // The line before "copied" already ends in a line break, so the two added here make two empty
  // lines. Removing the last character then takes the line end off the final line.
  text.insert(text.find("copied\n"), "\n\n");
  text.pop_back();
  EXPECT_EQ(Manifest::Parse(text), Finished());
}

// The estimate knows only the program, the folder and the names, not the sizes, the digests or how
// the run goes. It therefore has to be an upper bound for any manifest with these names.
TEST(ManifestTest, TheRoomEstimateHoldsTheWidestManifest) {
  const Manifest m = Finished();
  std::vector<std::string> names;
  for (const ManifestEntry& e : m.files) names.push_back(e.name);
  for (const std::string& name : m.created) names.push_back(name);
  Manifest widest = m;
  // A file line is longer than a created line for the same name, as it adds a size and a digest.
  // Listing the created names as files with the largest size, which has 20 digits, gives the wider
  // text.
  for (const std::string& name : m.created) widest.files.push_back({name, std::numeric_limits<std::uint64_t>::max(), kDigestA});
  widest.created.clear();
  EXPECT_GE(shell::ManifestBytesAtMost(m.program, *m.folder, names), widest.Text().size());
  // The unchanged manifest has to fit as well, since its created lines are written differently
  // from the file lines that replaced them above.
  EXPECT_GE(shell::ManifestBytesAtMost(m.program, *m.folder, names), m.Text().size());
}

}  // namespace
