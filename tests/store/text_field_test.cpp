// The vector- and word-at-a-time text field routines and their portable fallback against their byte-at-a-
// time meaning, both sets on every build, on every field width up to six vectors and some bytes (past the
// widths tested without a loop), with blanks and NULs mixed after the last kept byte.

#include "store/text_field.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace store {
namespace {

struct Expected {
  std::size_t length;
  bool nul;
};

Expected ByteByByte(const std::string& field) {
  std::size_t n = field.size();
  bool nul = false;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) nul |= field[--n] == '\0';
  return {n, nul};
}

std::string NormalizedByteByByte(const std::string& field) {
  const std::size_t n = ByteByByte(field).length;
  if (n == 0) return std::string(field.size(), '\0');
  return field.substr(0, n) + std::string(field.size() - n, ' ');
}

// "Stays as it is": NULs only, or a character (not a blank, not a NUL) and no NUL.
bool StaysByteByByte(const std::string& field) {
  bool character = false;
  bool nul = false;
  for (char c : field) {
    character |= c != ' ' && c != '\0';
    nul |= c == '\0';
  }
  return character ? !nul : field.find_first_not_of('\0') == std::string::npos;
}

// Each routine reads from where the field lies, and some read whole words or vectors around its ends: the
// field lies between two characters that are neither blanks nor NULs, so a routine that looks past the
// field (one meant for other lengths) answers wrongly, and one that writes past it shows.
std::string Between(const std::string& field) { return "A" + field + "B"; }

template <class Routines>
void ExpectAsByteByByteWith(const std::string& field) {
  const Expected want = ByteByByte(field);
  const std::string lying = Between(field);
  const char* at = lying.data() + 1;
  bool nul = false;
  EXPECT_EQ(Routines::TrimmedLength(at, field.size(), nul), want.length) << field.size();
  EXPECT_EQ(nul, want.nul) << field.size();
  EXPECT_EQ(text_field::StaysAsItIs<Routines>(at, field.size()), StaysByteByByte(field)) << field.size();
}

void ExpectAsByteByByte(const std::string& field) {
  {
    SCOPED_TRACE("portable");
    ExpectAsByteByByteWith<text_field::PortableRoutines>(field);
  }
#if defined(__SSE2__)
  {
    SCOPED_TRACE("SSE2");
    ExpectAsByteByByteWith<text_field::Sse2Routines>(field);
  }
#endif
  std::string lying = Between(field);
  text_field::Normalize({reinterpret_cast<std::byte*>(lying.data() + 1), field.size()});
  EXPECT_EQ(lying, Between(NormalizedByteByByte(field))) << field.size();
}

TEST(TextField, TrimsAndNormalizesAsByteByByte) {
  std::mt19937 random(7);
  // Blanks and NULs inside the text, and bytes one bit off them.
  const char fill[] = {' ', '\0', 'x', '\xA0', '\x80'};
  const char fillWithoutNul[] = {' ', 'x', '\xA0', '\x80'};
  for (std::size_t width = 0; width <= 100; ++width) {
    for (int round = 0; round < 400; ++round) {
      std::string field(width, ' ');
      // Text up to a random place, then only blanks and NULs; every fourth field without NULs (text padded
      // with blanks, or blanks only), every eighth all NULs, the shapes Normalize may leave untouched.
      const std::size_t text = width == 0 ? 0 : random() % (width + 1);
      const bool noNul = round % 4 == 1;
      for (std::size_t i = 0; i < width; ++i) {
        field[i] = i < text ? (noNul ? fillWithoutNul[random() % 4] : fill[random() % 5])
                            : (!noNul && random() % 3 == 0 ? '\0' : ' ');
      }
      if (round % 8 == 3) field.assign(width, '\0');
      ExpectAsByteByByte(field);
    }
    // One odd byte at each place, the rest alike: every piece of the field is looked at.
    struct Shape {
      std::string rest;
      char odd;
    };
    for (const Shape& shape : {Shape{"x" + std::string(width, ' '), '\0'}, Shape{std::string(width, ' '), '\0'},
                               Shape{std::string(width, ' '), 'x'}, Shape{std::string(width, '\0'), ' '},
                               Shape{std::string(width, '\0'), 'x'}}) {
      for (std::size_t at = 0; at < width; ++at) {
        std::string field = shape.rest.substr(0, width);
        field[at] = shape.odd;
        ExpectAsByteByByte(field);
      }
    }
  }
}

}  // namespace
}  // namespace store
