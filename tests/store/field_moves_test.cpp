// The record copy's text moves for every field width from 1 to 100, each field between two neighbours that
// are characters: the copy picks a test routine by the field's width, and some routines read whole words or
// vectors around the field's ends, so a field sent to the routine of other widths takes its neighbours for
// its own bytes (a blank field kept as blanks instead of becoming no value). The field must hold what the
// byte-by-byte rules give, and its neighbours what they held.

#include "store/field_moves.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "store/table.h"
#include "store/table_format.h"
#include "store_test_util.h"

namespace store {
namespace {

// Trailing blanks and NULs off; blanks only become no value, the rest is padded with blanks.
std::string Normalized(const std::string& field) {
  std::size_t n = field.size();
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  std::size_t blanks = 0;
  while (blanks < n && field[blanks] == ' ') ++blanks;
  if (blanks == n) return std::string(field.size(), '\0');
  return field.substr(0, n) + std::string(field.size() - n, ' ');
}

// The shapes a field takes: the ones the quick test keeps as they are, and the ones it must hand on.
std::vector<std::string> Shapes(std::size_t width) {
  std::vector<std::string> shapes = {std::string(width, ' '), std::string(width, '\0'),
                                     "x" + std::string(width - 1, ' '), std::string(width, 'y'),
                                     std::string(width - 1, ' ') + "z"};
  if (width >= 2) {
    shapes.push_back("x" + std::string(width - 1, '\0'));
    shapes.push_back(std::string(width - 1, ' ') + '\0');
    shapes.push_back(std::string(width - 2, 'w') + std::string("\0 ", 2));
    shapes.push_back(std::string(1, '\0') + std::string(width - 1, 'v'));
  }
  return shapes;
}

struct NothingToFinish : FieldMoves::Finish {
  NothingToFinish() : Finish(false) {}
  std::size_t Record(const std::vector<int>&) override { return 0; }
};

bool KeepsEveryDouble(double) { return true; }

TEST(FieldMoves, EveryTextWidthBetweenCharactersAsByteByByte) {
  testing_store::TempFolder folder;
  for (std::uint16_t width = 1; width <= 100; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    const std::array columns{ColumnSpec{"Left", AdtType::kCharacter, 1}, ColumnSpec{"Text", AdtType::kCharacter, width},
                             ColumnSpec{"Right", AdtType::kCICharacter, 1}};
    const std::string from = "from" + std::to_string(width) + ".adt";
    const std::string to = "to" + std::to_string(width) + ".adt";
    Table::Create(folder / from, columns, store::FileSystem::System());
    Table::Create(folder / to, columns, store::FileSystem::System());
    const std::vector<std::string> shapes = Shapes(width);
    {
      auto source = Table::Open(folder.path(), from, OpenMode::kExclusive, "source", store::FileSystem::System());
      for (const std::string& shape : shapes) {
        source->StartNew();
        const std::string record = "A" + shape + "B";
        std::memcpy(source->RecordBufferBytes().data() + source->columns()[0].offset, record.data(), record.size());
        source->Post();
      }
      auto destination = Table::Open(folder.path(), to, OpenMode::kExclusive, "destination", store::FileSystem::System());
      FieldMoves moves(*source, *destination, {&KeepsEveryDouble, true, 0, 0});
      for (int column = 0; column < 3; ++column) {
        moves.Add(FieldMoves::Move::kText, column, column, column == 1 ? width : 1, column);
      }
      moves.Seal();
      source->First();
      NothingToFinish finish;
      FieldMoves::Progress progress;
      moves.CopyRecords(shapes.size(), finish, progress);
      EXPECT_EQ(progress.stored, shapes.size());
      EXPECT_EQ(progress.cut, 0u);
    }
    const std::string file = testing_store::ReadFile(folder / to);
    auto check = Table::Open(folder.path(), to, OpenMode::kShared, "check", store::FileSystem::System());
    const std::uint32_t offset = check->columns()[0].offset;
    const std::size_t recordLength = offset + width + 2;
    ASSERT_EQ(file.size(), format::DataOffset(3) + shapes.size() * recordLength);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const std::string stored = file.substr(format::DataOffset(3) + i * recordLength + offset, width + 2);
      EXPECT_EQ(stored, "A" + Normalized(shapes[i]) + "B") << "shape " << i;
    }
  }
}

}  // namespace
}  // namespace store
