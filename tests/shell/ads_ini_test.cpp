// The ads.ini setting without the window: reading, the two characters removed, and writing back the one
// line that changes, byte for byte, whole or not at all.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#ifdef __linux__
#include "../cli/mounted_tmpfs.h"
#endif
#include "folder_snapshot.h"
#include "store/testing/mem_fs.h"
#include "shell/setting/ads_ini.h"
#include "shell/setting/ini_text.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const std::string kNewLine = "\r\n";
#else
const std::string kNewLine = "\n";
#endif

const fs::path kIni = "/app/ads.ini";
const fs::path kNewFile = "/app/ads.ini.new";

std::vector<std::byte> Bytes(std::string_view text) {
  const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
  return {bytes.begin(), bytes.end()};
}
std::string Text(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
// `text` in UTF-16 with its byte order mark, as the system's INI functions write it.
std::string Utf16(std::u16string_view text, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

TEST(PathToFromSetting, DropsTheLastTwoCharacters) {
  struct Case {
    std::string value, path;
  };
  const Case cases[] = {
      {"ABCDE", "ABC"},
      {"ABC", "A"},
      {"AB", ""},
      {"A", ""},
      {"", ""},
      {"C:\\BOL6\\data\\;1", "C:\\BOL6\\data\\"},
      {"/daten/\xC3\xA4\xC3\xB6", "/daten/"},  // two characters of two bytes each
      {"ab\xC3\xA4x", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(shell::PathToFromSetting(c.value), c.path);
  }
}

TEST(AdsIniRead, ReadsTheValueTheWayTheSystemReadsIniFiles) {
  struct Case {
    const char* name;
    std::string file;
    std::string value;
  };
  const Case cases[] = {
      {"plain", "[Databases]\nquarrowbol=C:\\BOL6\\data\\;1\n", "C:\\BOL6\\data\\;1"},
      {"CR LF", "[Databases]\r\nquarrowbol=abc\r\n", "abc"},
      {"CR alone", "; x\r[Databases]\rquarrowbol=abc\r", "abc"},
      {"CR alone, last line without its end", "[Databases]\rVersion=0\rquarrowbol=abc", "abc"},
      {"case of section and key", "[dAtAbAsEs]\nQUARROWBOL=abc\n", "abc"},
      {"blanks around", "  [ Databases ]  \n \t quarrowbol  =  abc  \n", "abc"},
      {"double quotes", "[Databases]\nquarrowbol=\"abc \"\n", "abc "},
      {"single quotes", "[Databases]\nquarrowbol='abc'\n", "abc"},
      {"one quote only", "[Databases]\nquarrowbol=\"abc\n", "\"abc"},
      {"among others", "[A]\nquarrowbol=no\n[Databases]\nx=1\nquarrowbol=yes\n[B]\n", "yes"},
      {"header with a comment", "[Databases] ; the engine's\nquarrowbol=abc\n", "abc"},
      {"the first of two keys", "[Databases]\nquarrowbol=first\nQuarrowbol=second\n", "first"},
      {"the first of two sections", "[databases]\nx=1\n[DATABASES]\nquarrowbol=second\n", ""},
      {"comments are no keys", "[Databases]\n;quarrowbol=a\n#quarrowbol=b\nquarrowbol=c\n", "c"},
      {"UTF-8 signature", "\xEF\xBB\xBF[Databases]\nquarrowbol=abc\n", "abc"},
      {"no section", "quarrowbol=abc\n", ""},
      {"no key", "[Databases]\nVersion=0\n", ""},
      {"empty value", "[Databases]\nquarrowbol=\n", ""},
      {"not an ini file", std::string("\0\x01\x02garbage", 10), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_store::MemFileSystem files;
    files.Put(kIni, Bytes(c.file));
    EXPECT_EQ(shell::ReadDestinationSetting(kIni, files), c.value);
  }
  testing_store::MemFileSystem empty;
  EXPECT_EQ(shell::ReadDestinationSetting(kIni, empty), "");
}

// The application writes the setting in the system's ANSI code page; a UTF-8 value, or any value in a file
// with a UTF-8 signature, is UTF-8. Linux has no ANSI code page: the bytes are the value there.
TEST(AdsIniRead, AValueNotInUtf8IsInTheAnsiCodePageOnWindows) {
  const std::string utf8 = "C:\\Donn\xC3\xA9" "es\\;1";
#ifdef _WIN32
  char ansiBytes[64] = {};
  const int n = ::WideCharToMultiByte(CP_ACP, 0, L"C:\\Donn\u00e9es\\;1", -1, ansiBytes, sizeof ansiBytes, nullptr, nullptr);
  ASSERT_GT(n, 1);
  const std::string ansi(ansiBytes);
  const std::string ansiRead = utf8;
#else
  const std::string ansi = "C:\\Donn\xE9" "es\\;1";
  const std::string ansiRead = ansi;
#endif
  struct Case {
    const char* name;
    std::string file;
    std::string value;
  };
  const Case cases[] = {
      {"ANSI", "[Databases]\r\nquarrowbol=" + ansi + "\r\n", ansiRead},
      {"UTF-8", "[Databases]\r\nquarrowbol=" + utf8 + "\r\n", utf8},
      {"UTF-8 signature", "\xEF\xBB\xBF[Databases]\r\nquarrowbol=" + ansi + "\r\n", ansi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_store::MemFileSystem files;
    files.Put(kIni, Bytes(c.file));
    EXPECT_EQ(shell::ReadDestinationSetting(kIni, files), c.value);
    // Writing back leaves the value's bytes as they were.
    shell::WriteSetting(kIni, files);
    EXPECT_EQ(Text(files.Bytes(kIni)), c.file + "Version=0\r\n");
  }
}

// A file with a UTF-16 byte order mark is read as UTF-16 and written back in it, in its own byte order.
TEST(AdsIniUtf16, IsReadAndWrittenInItsOwnEncoding) {
  struct Case {
    const char* name;
    std::u16string before, after;
    std::string value;
  };
  const Case cases[] = {
      {"the value read, Version added", u"[Databases]\r\nquarrowbol=C:\\Donn\u00e9es \u0434\\;1\r\n",
       u"[Databases]\r\nquarrowbol=C:\\Donn\u00e9es \u0434\\;1\r\nVersion=0\r\n", "C:\\Donn\xC3\xA9" "es \xD0\xB4\\;1"},
      {"Version set", u"; \u00e9\n[databases]\nVersion = 5\nquarrowbol=ab\n", u"; \u00e9\n[databases]\nVersion = 0\nquarrowbol=ab\n",
       "ab"},
      {"both keys missing", u"[Server]\r\nPort=1", u"[Server]\r\nPort=1\r\n[Databases]\r\nquarrowbol=\r\nVersion=0\r\n", ""},
  };
  for (const bool little : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (little ? ", little-endian" : ", big-endian"));
      testing_store::MemFileSystem files;
      files.Put(kIni, Bytes(Utf16(c.before, little)));
      EXPECT_EQ(shell::ReadDestinationSetting(kIni, files), c.value);
      shell::WriteSetting(kIni, files);
      EXPECT_EQ(Text(files.Bytes(kIni)), Utf16(c.after, little));
      // Read again, it gives the same value; saved again, it is not written.
      EXPECT_EQ(shell::ReadDestinationSetting(kIni, files), c.value);
      const std::uint64_t writes = files.Writes(kIni);
      shell::WriteSetting(kIni, files);
      EXPECT_EQ(files.Writes(kIni), writes);
    }
  }
}

// Only the "Version" line changes; every other byte of the file stays where it was.
TEST(AdsIniWrite, ChangesTheVersionLineAndNothingElse) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;
  };
  const Case cases[] = {
      {"no file", std::nullopt, "[Databases]" + kNewLine + "quarrowbol=" + kNewLine + "Version=0" + kNewLine},
      {"an empty file", "", "[Databases]" + kNewLine + "quarrowbol=" + kNewLine + "Version=0" + kNewLine},
      {"comments, odd lines, other sections, LF",
       "; engine settings\n[Server]\nPort = 6262\njust some words\n\n[Databases]\nquarrowbol = C:\\BOL6\\data\\;1\n\n"
       "[Other]\nVersion=7\n",
       "; engine settings\n[Server]\nPort = 6262\njust some words\n\n[Databases]\nquarrowbol = C:\\BOL6\\data\\;1\n"
       "Version=0\n\n[Other]\nVersion=7\n"},
      {"CR LF, spacing kept", "[Databases]\r\nquarrowbol=x;1\r\n  version =  5  \r\n[B]\r\n",
       "[Databases]\r\nquarrowbol=x;1\r\n  version =  0  \r\n[B]\r\n"},
      {"an empty value", "[Databases]\nquarrowbol=\nVersion=\n", "[Databases]\nquarrowbol=\nVersion=0\n"},
      {"section missing, last line without its end", "[Server]\r\nPort=1",
       "[Server]\r\nPort=1\r\n[Databases]\r\nquarrowbol=\r\nVersion=0\r\n"},
      {"quarrowbol missing", "[Databases]\nVersion=4\n\n[B]\n", "[Databases]\nVersion=0\nquarrowbol=\n\n[B]\n"},
      {"quarrowbol in another section only", "[A]\r\nquarrowbol=x;1\r\n[Databases]\r\n",
       "[A]\r\nquarrowbol=x;1\r\n[Databases]\r\nquarrowbol=\r\nVersion=0\r\n"},
      {"key missing, last line without its end", "[Databases]\nquarrowbol=a", "[Databases]\nquarrowbol=a\nVersion=0\n"},
      {"the first of duplicate keys", "[Databases]\nVersion=3\nVersion=4\nquarrowbol=a\n",
       "[Databases]\nVersion=0\nVersion=4\nquarrowbol=a\n"},
      {"the first of sections differing only in case", "[databases]\nquarrowbol=a\n[DATABASES]\nVersion=9\n",
       "[databases]\nquarrowbol=a\nVersion=0\n[DATABASES]\nVersion=9\n"},
      {"quoted values", "[Databases]\nquarrowbol=\"C:\\x y\\;1\"\nVersion='2'\n",
       "[Databases]\nquarrowbol=\"C:\\x y\\;1\"\nVersion=0\n"},
      {"# and ; comments", "[Databases]\n;Version=5\n# Version=6\nquarrowbol=a\n; the end\n\n[B]\n",
       "[Databases]\n;Version=5\n# Version=6\nquarrowbol=a\n; the end\nVersion=0\n\n[B]\n"},
      {"a key before any section", "Version=1\n[Databases]\nquarrowbol=a\n", "Version=1\n[Databases]\nquarrowbol=a\nVersion=0\n"},
      {"non-ASCII bytes", "[Databases]\r\nquarrowbol=C:\\Donn\xE9" "es \xD0\xB4\\;1\r\nVersion=\xC3\xA4\r\n",
       "[Databases]\r\nquarrowbol=C:\\Donn\xE9" "es \xD0\xB4\\;1\r\nVersion=0\r\n"},
      {"UTF-8 signature", "\xEF\xBB\xBF[Databases]\r\nquarrowbol=a\r\n", "\xEF\xBB\xBF[Databases]\r\nquarrowbol=a\r\nVersion=0\r\n"},
      {"the file's first line end counts", "[A]\r\nx=1\n", "[A]\r\nx=1\n[Databases]\r\nquarrowbol=\r\nVersion=0\r\n"},
      {"CR alone ends a line", "[Databases]\rquarrowbol = a;1\rVersion=5\r[B]\rVersion=6",
       "[Databases]\rquarrowbol = a;1\rVersion=0\r[B]\rVersion=6"},
      {"CR alone, keys missing", "; x\r[Databases]", "; x\r[Databases]\rquarrowbol=\rVersion=0\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_store::MemFileSystem files;
    if (c.before) files.Put(kIni, Bytes(*c.before));
    const std::string setting = shell::ReadDestinationSetting(kIni, files);
    shell::WriteSetting(kIni, files);
    EXPECT_EQ(Text(files.Bytes(kIni)), c.after);
    EXPECT_FALSE(files.Exists(kNewFile));
    // Read again, the file gives the same setting, and "0" for the line written.
    EXPECT_EQ(shell::ReadDestinationSetting(kIni, files), setting);
    EXPECT_EQ(shell::ini::Find(c.after, "Databases", "Version"), "0");
  }
}

TEST(AdsIniWrite, AFileThatReadsVersionZeroIsNotWritten) {
  for (const std::string text : {"[Databases]\nquarrowbol=\nVersion=0\n", "[DATABASES]\r\nversion = \"0\"  \r\nquarrowbol=x",
                                 "[Databases]\nQuarrowbol = ''\nVersion='0'"}) {
    SCOPED_TRACE(text);
    testing_store::MemFileSystem files;
    files.Put(kIni, Bytes(text));
    files.failAllWrites = true;  // any write would fail the call
    shell::WriteSetting(kIni, files);
    EXPECT_EQ(Text(files.Bytes(kIni)), text);
    EXPECT_EQ(files.Writes(kIni), 0u);
  }
}

// A write that fails at any point leaves the old file byte for byte, and the failure is the window's text.
TEST(AdsIniWrite, AFailureLeavesTheOldFileWhole) {
  const std::string before = "; kept\r\n[Databases]\r\nquarrowbol=C:\\BOL6\\data\\;1\r\nVersion=5\r\n";
  struct Case {
    const char* name;
    void (*fault)(testing_store::MemFileSystem&);
  };
  const Case cases[] = {
      {"a full disk", [](testing_store::MemFileSystem& f) { f.capacity = f.TotalBytes() + 4; }},
      {"a failed flush", [](testing_store::MemFileSystem& f) { f.failSyncOf = kNewFile; }},
      {"a failed close", [](testing_store::MemFileSystem& f) { f.failCloseOf = kNewFile; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_store::MemFileSystem files;
    files.Put(kIni, Bytes(before));
    c.fault(files);
    try {
      shell::WriteSetting(kIni, files);
      ADD_FAILURE() << "no failure";
    } catch (const shell::SettingWriteError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + fs::absolute(kIni).string());
    }
    EXPECT_EQ(Text(files.Bytes(kIni)), before);
    EXPECT_FALSE(files.Exists(kNewFile));
  }
}

// Where the folder lets no new file be made but the file may be changed, it is changed in place.
TEST(AdsIniWrite, AFolderThatRefusesNewFilesIsWrittenInPlace) {
  testing_store::MemFileSystem files;
  files.refuseNewFilesIn = kIni.parent_path();
  files.Put(kIni, Bytes("[Databases]\nquarrowbol=abc\nVersion=12345\n"));
  shell::WriteSetting(kIni, files);
  EXPECT_EQ(Text(files.Bytes(kIni)), "[Databases]\nquarrowbol=abc\nVersion=0\n");

  testing_store::MemFileSystem noFile;
  noFile.refuseNewFilesIn = kIni.parent_path();
  EXPECT_THROW(shell::WriteSetting(kIni, noFile), shell::SettingWriteError);
  EXPECT_FALSE(noFile.Exists(kIni));
}

// A file written in place (a second hard link, or a folder refusing new files) on a disk too full for its
// new end stays as it was: the disk refuses the bytes past the old end before any old byte is overwritten.
TEST(AdsIniWrite, InPlaceOnAFullDiskTheFileStaysWhole) {
  const std::string before = "[Databases]\r\nquarrowbol=" + std::string(4070, 'x') + "\r\n";
  const std::string after = before + "Version=0\r\n";
  for (const bool hardLink : {true, false}) {
    for (const std::uint64_t room : {0, 4, 10, 11}) {
      SCOPED_TRACE(std::string(hardLink ? "second hard link" : "folder refusing new files") + ", room for " +
                   std::to_string(room) + " bytes");
      testing_store::MemFileSystem files;
      files.Put(kIni, Bytes(before));
      if (hardLink) {
        files.HardLink(kIni, "/install/ads.ini");
      } else {
        files.refuseNewFilesIn = kIni.parent_path();
      }
      files.partialWrites = true;
      files.capacity = files.TotalBytes() + room;
      if (room >= after.size() - before.size()) {
        shell::WriteSetting(kIni, files);
        EXPECT_EQ(Text(files.Bytes(kIni)), after);
      } else {
        EXPECT_THROW(shell::WriteSetting(kIni, files), shell::SettingWriteError);
        EXPECT_EQ(Text(files.Bytes(kIni)), before);
      }
      if (hardLink) {
        EXPECT_EQ(files.LinkCount(kIni), 2u);
      }
      EXPECT_FALSE(files.Exists(kNewFile));
    }
  }
}

class AdsIniOnDisk : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("ads_ini_test_" + std::to_string(::getpid()));
  fs::path ini = dir / "ads.ini";

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  void Write(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(ini, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(AdsIniOnDisk, WritesTheSystemsFileAndFailsWithTheFullPath) {
  Write("[Databases]\r\nquarrowbol=abc\r\n");
  shell::WriteSetting(ini, store::FileSystem::System());
  EXPECT_EQ(Read(), "[Databases]\r\nquarrowbol=abc\r\nVersion=0\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // nothing left beside it

  fs::remove(ini);
  fs::create_directories(ini);  // a folder where the file should be
  fs::current_path(dir);
  try {
    shell::WriteSetting("ads.ini", store::FileSystem::System());
    ADD_FAILURE() << "no failure";
  } catch (const shell::SettingWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir / "ads.ini").string());
  }
  EXPECT_TRUE(fs::is_directory(ini));
  EXPECT_THROW(shell::WriteSetting(dir / "missing" / "ads.ini", store::FileSystem::System()), shell::SettingWriteError);
  fs::current_path(fs::temp_directory_path());  // Windows removes no folder that is some program's current one
}

// Through a symbolic link (relative, absolute, a chain of them) the file the link leads to is written,
// and the link stays; a file with a second hard link is written in place, so both names still lead to
// it. Nothing else is created, moved or removed: a user's own "ads.ini.old" stays.
TEST_F(AdsIniOnDisk, LinksStayAndTheFileTheyLeadToIsWritten) {
  const fs::path install = dir / "install", target = install / "ads.ini";
  struct Case {
    const char* name;
    void (*link)(const fs::path& dir);
    bool symbolic;
  };
  const Case cases[] = {
      {"relative symbolic link", [](const fs::path& d) { fs::create_symlink(fs::path("install") / "ads.ini", d / "ads.ini"); }, true},
      {"absolute symbolic link", [](const fs::path& d) { fs::create_symlink(d / "install" / "ads.ini", d / "ads.ini"); }, true},
      {"chain, each link relative to its own folder",
       [](const fs::path& d) {
         fs::create_symlink("ads.ini", d / "install" / "hop.ini");
         fs::create_symlink(d / "install" / "hop.ini", d / "ads.ini");
       },
       true},
      {"hard link", [](const fs::path& d) { fs::create_hard_link(d / "install" / "ads.ini", d / "ads.ini"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(install);
    std::ofstream(target, std::ios::binary) << "[Databases]\r\nquarrowbol=abc\r\n";
    std::ofstream(dir / "ads.ini.old", std::ios::binary) << "the user's own";
    std::ofstream(install / "ads.ini.old", std::ios::binary) << "the user's own";
    try {
      c.link(dir);
    } catch (const fs::filesystem_error& e) {
      std::cout << "skipped, no link made: " << e.what() << "\n";  // Windows without the right to make links
      continue;
    }
    const testkit::FolderSnapshot before = testkit::ReadFolder(dir);
    const std::optional<fs::path> linkText = c.symbolic ? std::optional(fs::read_symlink(ini)) : std::nullopt;

    shell::WriteSetting(ini, store::FileSystem::System());
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Databases]\r\nquarrowbol=abc\r\nVersion=0\r\n");
    EXPECT_EQ(Read(), "[Databases]\r\nquarrowbol=abc\r\nVersion=0\r\n");
    if (c.symbolic) {
      EXPECT_TRUE(fs::is_symlink(ini));
      EXPECT_EQ(fs::read_symlink(ini), *linkText);
    } else {
      EXPECT_TRUE(fs::equivalent(ini, target));  // still one file of two names
    }
    // The folder as it was but the bytes of the one file written (seen under both its names when hard-linked).
    testkit::FolderSnapshot expected = before;
    expected.entries.at("install/ads.ini").bytes = "[Databases]\r\nquarrowbol=abc\r\nVersion=0\r\n";
    if (!c.symbolic) expected.entries.at("ads.ini").bytes = expected.entries.at("install/ads.ini").bytes;
    EXPECT_EQ(testkit::ReadFolder(dir), expected);
  }
}

#ifdef __linux__
// On a real disk too full for the new end of a file written in place (it has a second hard link), the
// file stays whole: the disk's last free bytes lie in the file's last block, which the old end shares.
TEST_F(AdsIniOnDisk, InPlaceOnAFullDiskTheFileStaysWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path disk = dir / "disk";
  testing_disk::MountedTmpfs mounted(disk, "64k");
  if (!mounted.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << mounted.reason();
  const fs::path file = disk / "ads.ini";
  // 4092 bytes: 4 bytes left in its block, and "Version=0\n" needs 10.
  const std::string before = "[Databases]\nquarrowbol=" + std::string(4092 - 24, 'x') + "\n";
  ASSERT_EQ(before.size(), 4092u);
  std::ofstream(file, std::ios::binary) << before;
  fs::create_hard_link(file, disk / "install.ini");
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  EXPECT_THROW(shell::WriteSetting(file, store::FileSystem::System()), shell::SettingWriteError);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);

  fs::resize_file(disk / "filler", 0);
  shell::WriteSetting(file, store::FileSystem::System());
  std::ifstream again(disk / "install.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), before + "Version=0\n");
}
#endif

#ifndef _WIN32
// The file that replaces the old one takes its mode and owner; a file the user may not change is not
// replaced, and one whose folder refuses new files is written in place.
TEST_F(AdsIniOnDisk, PermissionsAreTheOldFilesOwn) {
  Write("[Databases]\nquarrowbol=abc\n");
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  shell::WriteSetting(ini, store::FileSystem::System());
  EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Read(), "[Databases]\nquarrowbol=abc\nVersion=0\n");
  if (::geteuid() == 0) {
    // Another user's file stays that user's.
    Write("[Databases]\nquarrowbol=abc\n");
    ASSERT_EQ(::chown(ini.c_str(), 4321, 4322), 0);
    shell::WriteSetting(ini, store::FileSystem::System());
    struct stat st{};
    ::stat(ini.c_str(), &st);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(Read(), "[Databases]\nquarrowbol=abc\nVersion=0\n");
    GTEST_SKIP() << "root may write where the permissions say no";
  }

  const std::string before = "[Databases]\nquarrowbol=abc\nVersion=1\n";
  Write(before);
  fs::permissions(ini, fs::perms::owner_read);
  EXPECT_THROW(shell::WriteSetting(ini, store::FileSystem::System()), shell::SettingWriteError);
  EXPECT_EQ(Read(), before);

  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  struct stat old{};
  ::stat(ini.c_str(), &old);
  shell::WriteSetting(ini, store::FileSystem::System());
  EXPECT_EQ(Read(), "[Databases]\nquarrowbol=abc\nVersion=0\n");
  struct stat now{};
  ::stat(ini.c_str(), &now);
  EXPECT_EQ(now.st_ino, old.st_ino);  // the same file, written in place
}
#endif

}  // namespace
