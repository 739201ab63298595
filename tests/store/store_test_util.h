#pragma once
// Helpers shared by the store tests: a temporary folder and a table with a column of every type.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/table.h"

namespace testing_store {

// A fresh folder under the temp dir, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path() / ("storetest-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("cannot make a temporary folder");
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One column of each type a table can hold, the way the suite's own tables name them.
inline std::vector<store::ColumnSpec> EveryTypeColumns() {
  using store::AdtType;
  return {
      {"Id", AdtType::kAutoInc},       {"Name", AdtType::kCharacter, 12}, {"Code", AdtType::kCICharacter, 4},
      {"Flag", AdtType::kLogical},     {"Day", AdtType::kDate},           {"Count", AdtType::kInteger},
      {"Small", AdtType::kShortInt},   {"Ratio", AdtType::kDouble},       {"Price", AdtType::kCurDouble},
      {"Cash", AdtType::kMoney},       {"At", AdtType::kTime},            {"Stamp", AdtType::kTimeStamp},
      {"Note", AdtType::kMemo},        {"Data", AdtType::kBinary},        {"Picture", AdtType::kImage},
  };
}

}  // namespace testing_store
