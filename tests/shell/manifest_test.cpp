// The copy's manifest: written and read back the same, the text the first version wrote still read, and
// every text a run would not write refused whole, with its reason.
#include "shell/run/manifest.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using shell::Manifest;
using shell::ManifestEntry;

const std::string kDigestA(64, 'a');
const std::string kDigestB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

Manifest Finished() {
  Manifest m;
  m.program = "upgrade5x";
  m.made = "2026-12-16 13:49:00";
  m.folder = "/srv/quarrow/data 6";
  m.folderId = "2049:1835011";
  m.files = {{"BOLH.ADT", 4096, kDigestA}, {"name with  blanks.adm", 0, kDigestB}, {"BOLH.ADI", 12, kDigestB},
             {"prgd.adt", std::numeric_limits<std::uint64_t>::max(), kDigestA}, {"Ärger.ADT", 7, kDigestB}};
  m.created = {"BOLH.ADI.stale"};
  m.copied = true;
  m.left = {{"BOLH.ADT", kDigestB}, {"name with  blanks.adm", kDigestA}, {"BOLH.ADI", "-"}, {"prgd.adt", kDigestA},
            {"Ärger.ADT", kDigestB}, {"BOLH.ADI.stale", "-"}};
  m.completed = false;
  return m;
}

TEST(ManifestTest, EveryStageOfTheCopyReadsBackAsWritten) {
  std::vector<Manifest> manifests;
  Manifest m = Finished();
  manifests.push_back(m);
  m.completed = true;
  manifests.push_back(m);
  m.completed.reset();
  manifests.push_back(m);  // the run stopped before it recorded its end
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
      "file 4096 " + kDigestA + " BOLH.ADT\n"
      "file 0 " + kDigestB + " name with  blanks.adm\n"
      "file 12 " + kDigestA + " BOLH.ADI\n"
      "created BOLH.ADI.stale\n"
      "copied\n"
      "left " + kDigestB + " BOLH.ADT\n"
      "left - BOLH.ADI.stale\n"
      "completed yes\n";
  Manifest expected;
  expected.program = "upgrade5x";
  expected.made = "2026-12-16 13:49:00";
  expected.files = {{"BOLH.ADT", 4096, kDigestA}, {"name with  blanks.adm", 0, kDigestB}, {"BOLH.ADI", 12, kDigestA}};
  expected.created = {"BOLH.ADI.stale"};
  expected.copied = true;
  expected.left = {{"BOLH.ADT", kDigestB}, {"BOLH.ADI.stale", "-"}};
  expected.completed = true;
  EXPECT_EQ(Manifest::Parse(text), expected);
  std::string asNow = text;
  asNow.replace(asNow.find(" 1\n"), 3, " 2\n");
  EXPECT_EQ(Manifest::Parse(text).Text(), asNow);
  // The lines of later versions are not read in a version-1 text.
  const std::string withFolder = std::string(text).insert(text.find("file "), "folder /srv/data\n");
  EXPECT_THROW(Manifest::Parse(withFolder), shell::ManifestError);
}

TEST(ManifestTest, ATextARunWouldNotWriteIsRefusedWithItsReason) {
  const std::string whole = Finished().Text();
  auto replaced = [&whole](const std::string& from, const std::string& to) {
    std::string text = whole;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string fileLine = "file 4096 " + kDigestA + " BOLH.ADT\n";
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
      {replaced(fileLine, "file 4096 " + std::string(64, 'A') + " BOLH.ADT\n"), "a damaged line: file 4096"},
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
      {replaced("left - BOLH.ADI.stale", "left - BOLH.ADT"), "records twice how the run left BOLH.ADT"},
  };
  for (const auto& c : cases) {
    try {
      Manifest::Parse(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const shell::ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what() << "\nfor:\n" << c.text;
    }
  }
}

TEST(ManifestTest, BlankLinesAndAMissingLastLineEndAreRead) {
  std::string text = Finished().Text();
  text.insert(text.find("copied\n"), "\n\n");
  text.pop_back();
  EXPECT_EQ(Manifest::Parse(text), Finished());
}

TEST(ManifestTest, TheRoomEstimateHoldsTheWidestManifest) {
  const Manifest m = Finished();
  std::vector<std::string> names;
  for (const ManifestEntry& e : m.files) names.push_back(e.name);
  for (const std::string& name : m.created) names.push_back(name);
  Manifest widest = m;
  for (const std::string& name : m.created) widest.files.push_back({name, std::numeric_limits<std::uint64_t>::max(), kDigestA});
  widest.created.clear();
  EXPECT_GE(shell::ManifestBytesAtMost(m.program, *m.folder, names), widest.Text().size());
  EXPECT_GE(shell::ManifestBytesAtMost(m.program, *m.folder, names), m.Text().size());
}

}  // namespace
