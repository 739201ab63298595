// The ads.ini setting without the window: reading, the two characters removed, writing back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/ads_ini.h"

namespace {

namespace fs = std::filesystem;

class AdsIni : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path ini;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("ads_ini_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ini = dir / "ads.ini";
  }
  void TearDown() override { fs::remove_all(dir); }

  void Write(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(ini, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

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

TEST_F(AdsIni, ReadsTheValueTheWayTheSystemReadsIniFiles) {
  struct Case {
    const char* name;
    std::string file;
    std::string value;
  };
  const Case cases[] = {
      {"plain", "[Databases]\nquarrowbol=C:\\BOL6\\data\\;1\n", "C:\\BOL6\\data\\;1"},
      {"CR LF", "[Databases]\r\nquarrowbol=abc\r\n", "abc"},
      {"case of section and key", "[dAtAbAsEs]\nQUARROWBOL=abc\n", "abc"},
      {"blanks around", "[Databases]\n  quarrowbol  =  abc  \n", "abc"},
      {"quoted", "[Databases]\nquarrowbol=\"abc \"\n", "abc "},
      {"among others", "[A]\nquarrowbol=no\n[Databases]\nx=1\nquarrowbol=yes\n[B]\n", "yes"},
      {"UTF-8 signature", "\xEF\xBB\xBF[Databases]\nquarrowbol=abc\n", "abc"},
      {"no section", "quarrowbol=abc\n", ""},
      {"no key", "[Databases]\nVersion=0\n", ""},
      {"empty value", "[Databases]\nquarrowbol=\n", ""},
      {"not an ini file", std::string("\0\x01\x02garbage", 10), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    EXPECT_EQ(shell::ReadDestinationSetting(ini), c.value);
  }
  fs::remove(ini);
  EXPECT_EQ(shell::ReadDestinationSetting(ini), "");
}

TEST_F(AdsIni, WriteCreatesTheFileWhenMissing) {
  shell::WriteSetting(ini, "");
  EXPECT_EQ(Read(), "[Databases]\nquarrowbol=\nVersion=0\n");
}

TEST_F(AdsIni, WriteKeepsEverythingElse) {
  // The file is rewritten whole (blank lines may move), but every line of it survives, in its order, with
  // its own line ends; the two keys keep the case the file gave them.
  Write("; engine\r\n[Server]\r\nPort=6262\r\n\r\n[DATABASES]\r\nQuarrowBol=old\r\nother=1\r\nversion=5\r\n");
  shell::WriteSetting(ini, "C:\\x\\;1");
  std::string text = Read();
  const auto lineEnds = std::count(text.begin(), text.end(), '\n');
  EXPECT_EQ(std::erase(text, '\r'), static_cast<std::size_t>(lineEnds));
  while (text.find("\n\n") != std::string::npos) text.replace(text.find("\n\n"), 2, "\n");
  EXPECT_EQ(text, "; engine\n[Server]\nPort=6262\n[DATABASES]\nQuarrowBol=C:\\x\\;1\nother=1\nversion=0\n");
  EXPECT_EQ(shell::ReadDestinationSetting(ini), "C:\\x\\;1");
}

TEST_F(AdsIni, AValueReadIsWrittenBackByteForByteWithTheFilesLineEnds) {
  // UTF-8 and a single-byte code page alike: the bytes are the value; CR LF stays one CR LF per line.
  for (const std::string& value : {std::string("C:\\Donn\xC3\xA9" "es \xD0\xB4\\;1"), std::string("C:\\Donn\xE9" "es\\;1")}) {
    for (const std::string& end : {std::string("\r\n"), std::string("\n")}) {
      Write("[Databases]" + end + "quarrowbol=" + value + end);
      const std::string read = shell::ReadDestinationSetting(ini);
      EXPECT_EQ(read, value);
      shell::WriteSetting(ini, read);
      EXPECT_EQ(Read(), "[Databases]" + end + "quarrowbol=" + value + end + "Version=0" + end);
    }
  }
}

TEST_F(AdsIni, WriteFailureNamesTheFullPath) {
  fs::create_directories(ini);  // a folder where the file should be
  fs::current_path(dir);
  try {
    shell::WriteSetting("ads.ini", "abc");
    FAIL() << "no failure";
  } catch (const shell::SettingWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir / "ads.ini").string());
  }
  EXPECT_TRUE(fs::is_directory(ini));
  EXPECT_THROW(shell::WriteSetting(dir / "missing" / "ads.ini", "abc"), shell::SettingWriteError);
  fs::current_path(fs::temp_directory_path());  // Windows removes no folder that is some program's current one
}

}  // namespace
