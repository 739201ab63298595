#pragma once
// How a Character/CICharacter field holds its text (field_codec.h): the characters, padded with blanks;
// every byte 0x00 for no value. Writers of other engines also leave NULs after a shorter text. Reading
// (GetText), writing (SetText) and the byte moves of a record copy (field_moves.h) all go through here.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "store/coding.h"

namespace store::text_field {

// Length of `text` without its trailing blanks and NULs, eight bytes at a time: a byte is blank or NUL
// exactly when its bits other than 0x20 are all clear. `nulFound` tells whether a NUL was among them.
inline std::size_t TrimmedLength(const char* text, std::size_t length, bool& nulFound) {
  constexpr std::uint64_t kNotBlankOrNul = 0xDFDFDFDFDFDFDFDFULL;
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  std::size_t n = length;
  bool nul = false;  // a local: a store through the reference would be repeated for every word
  while (n >= 8) {
    const std::uint64_t word = coding::DecodeFixed64({reinterpret_cast<const std::byte*>(text + n - 8), 8});
    const std::uint64_t kept = word & kNotBlankOrNul;
    if (kept != 0) {
      // Byte i of the word sits at bits 8i: the highest set bit is in the last byte to keep.
      const int last = (63 - std::countl_zero(kept)) / 8;
      if (last < 7) nul |= ((word ^ kBlanks) >> (8 * (last + 1))) != 0;
      nulFound = nul;
      return n - 8 + static_cast<std::size_t>(last) + 1;
    }
    nul |= word != kBlanks;
    n -= 8;
  }
  while (n > 0 && (static_cast<unsigned char>(text[n - 1]) & 0xDF) == 0) {
    nul |= text[n - 1] == '\0';
    --n;
  }
  nulFound = nul;
  return n;
}

// The field's text: its bytes without trailing blanks and NULs ("" for no value).
inline std::string_view Read(std::span<const std::byte> field) {
  bool nul = false;
  return {reinterpret_cast<const char*>(field.data()),
          TrimmedLength(reinterpret_cast<const char*>(field.data()), field.size(), nul)};
}

inline bool AllBlanks(std::string_view text) {
  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  return blanks == text.size();
}

// Stores `text` padded with blanks, or no value when it holds only blanks.
// REQUIRES: text.size() <= field.size().
inline void Write(std::span<std::byte> field, std::string_view text) {
  if (AllBlanks(text)) {
    std::memset(field.data(), 0, field.size());
    return;
  }
  std::memcpy(field.data(), text.data(), text.size());
  std::memset(field.data() + text.size(), ' ', field.size() - text.size());
}

// What Write(field, Read(field)) stores, where the field already lies: blanks in place of trailing NULs,
// or no value when only blanks are left.
inline void Normalize(std::span<std::byte> field) {
  char* text = reinterpret_cast<char*>(field.data());
  bool nul = false;
  const std::size_t n = TrimmedLength(text, field.size(), nul);
  if (AllBlanks({text, n})) {
    std::memset(text, 0, field.size());
  } else if (nul) {
    std::memset(text + n, ' ', field.size() - n);
  }
}

}  // namespace store::text_field
