// Every name the programs make is read back as what it is, and names made elsewhere are not taken for one.
#include "store/disk_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/utf8_path.h"

namespace {

using store::NameKind;
using store::NameOnDisk;

// Checks that the functions that make file and folder names agree with ReadName, which sorts a
// bare name into a kind and the name it belongs to. Names are made from full paths and reduced to
// their last part by Name, since ReadName is given no folder. Further checks pin some exact
// spellings, the handling of letter case, and names that must be refused.
std::string Name(const std::filesystem::path& path) { return store::Utf8(path.filename()); }

TEST(DiskNamesTest, EveryNameMadeReadsBackAsWhatItIs) {
  // What ends up in 'of' depends on the kind. Memo and index files give the table's name without
  // extension, a stale index keeps its .ADI, and a new file loses its number, so ads.ini.3.new
  // gives ads.ini. Fixed names give an empty text, and copy folders lose just the leading
  // "before-".
  const struct {
    std::string made;
    NameKind kind;
    std::string of;
  } cases[] = {
      {Name(store::MemoFileOf("/db/BOLH.ADT")), NameKind::kMemo, "BOLH"},
      {Name(store::MemoFileOf("/db/dft.adt")), NameKind::kMemo, "dft"},
      {Name(store::IndexFileOf("/db/lbls.adt")), NameKind::kIndex, "lbls"},
      {Name(store::StaleIndexOf("/db/BOLH.ADI")), NameKind::kStaleIndex, "BOLH.ADI"},
      {Name(store::StaleIndexOf("/db/bol.adi")), NameKind::kStaleIndex, "bol.adi"},
      {Name(store::NewFileBeside("/app/ads.ini")), NameKind::kNewFile, "ads.ini"},
      {Name(store::NewFileBeside("/app/ads.ini", 3)), NameKind::kNewFile, "ads.ini"},
      {Name(store::NewFileBeside("/copy/manifest.txt", 12)), NameKind::kNewFile, "manifest.txt"},
      {Name(store::OldFileBeside("/app/ads.ini")), NameKind::kOldFile, "ads.ini"},
      {std::string(store::kSettingsFileName), NameKind::kSettings, ""},
      {std::string(store::kManifestName), NameKind::kManifest, ""},
      {std::string(store::kRestoreBegunName), NameKind::kRestoreBegun, ""},
      {std::string(store::kCopyNoteName), NameKind::kCopyNote, ""},
      {store::CopyFolderName("upgrade5x", "20261216-134900"), NameKind::kCopyFolder, "upgrade5x-20261216-134900"},
      {store::CopyFolderName("upgrade5x", "20261216-134900", 2), NameKind::kCopyFolder, "upgrade5x-20261216-134900-2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store::ReadName(c.made), (NameOnDisk{c.kind, c.of})) << c.made;
  }
  // Reading back would still succeed if maker and reader changed together, so the spelling itself
  // is fixed here.
  EXPECT_EQ(store::CopyFolderName("upgrade5x", "20261216-134900"), "before-upgrade5x-20261216-134900");
  EXPECT_EQ(store::CopyFolderName("upgrade5x", "20261216-134900", 2), "before-upgrade5x-20261216-134900-2");
  EXPECT_EQ(Name(store::MemoFileOf("/db/dft.adt")), "dft.adm") << "the memo file takes the table's letter case";
  // An extension in mixed case matches neither form, and the memo file then gets capitals.
  EXPECT_EQ(Name(store::MemoFileOf("/db/Dft.Adt")), "Dft.ADM");
  EXPECT_EQ(Name(store::NewFileBeside("/app/ads.ini", 3)), "ads.ini.3.new");
}

TEST(DiskNamesTest, TheTableEnginesFilesAreReadWithoutRegardToCase) {
  EXPECT_EQ(store::ReadName("BOLH.ADT"), (NameOnDisk{NameKind::kTable, "BOLH"}));
  EXPECT_EQ(store::ReadName("prgd.adt"), (NameOnDisk{NameKind::kTable, "prgd"}));
  EXPECT_EQ(store::ReadName("Lbls.Adm"), (NameOnDisk{NameKind::kMemo, "Lbls"}));
  EXPECT_EQ(store::ReadName("bolh.adi"), (NameOnDisk{NameKind::kIndex, "bolh"}));
}

TEST(DiskNamesTest, NamesNotOursAreNotTakenForOurs) {
  // Near misses: an extension or prefix with nothing beside it, extra characters at the end, and
  // Manifest.txt, because the manifest's name, unlike the table extensions, must match in case.
  for (const char* name : {"notes.txt", "ADT", ".ADT", "before-", "manifest.txt.bak", ".new", ".stale", "ads.ini2",
                           "Manifest.txt", "before", "x.ADTX"}) {
    EXPECT_EQ(store::ReadName(name), std::nullopt) << name;
  }
}

}  // namespace
