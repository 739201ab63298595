#pragma once
// How a Character/CICharacter field holds its text (field_codec.h): the characters, padded with blanks;
// every byte 0x00 for no value. Writers of other engines also leave NULs after a shorter text. Reading
// (GetText), writing (SetText) and the byte moves of a record copy (field_moves.h) all go through here.

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2: part of every x86-64 processor
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "store/coding.h"

namespace store::text_field {

// Whether Normalize leaves the field as it is, told without finding where the text ends: a field of NULs
// only holds no value already, and one with a character other than a blank or a NUL and no NUL is text
// padded with blanks. (Anything else, such as a NUL beside text or blanks only, is left for the exact rules
// to decide.) Two reductions over the bytes tell it: their OR (a character is a byte with a bit other than
// 0x20 set; NULs only OR to zero) and their unsigned minimum (zero where there is a NUL). The bytes are
// taken sixteen at a time, the last piece overlapping the one before, or, under sixteen, gathered into one
// vector from two overlapping pieces (repeated bytes change neither reduction).
//
// One routine per range of lengths, without a branch on the length inside its range, for a caller that
// sorts its fields by RangeOf once (field_moves.h); StaysAsItIs picks the routine the same way.
//
// Two sets of routines: the vector ones (Sse2Routines) where the processor has SSE2, every x86-64 one, and
// the portable ones (PortableRoutines) elsewhere. Both are always compiled where SSE2 exists, so that the
// tests hold each to the same byte-by-byte meaning; `Routines` is the set this build uses.
enum LengthRange { kOne, kTwoToThree, kFourToSeven, kEightToFifteen, kSixteenToSixtyFour, kLonger, kLengthRanges };

// REQUIRES: length >= 1.
inline LengthRange RangeOf(std::size_t length) {
  if (length >= 16) return length > 64 ? kLonger : kSixteenToSixtyFour;
  if (length >= 8) return kEightToFifteen;
  if (length >= 4) return kFourToSeven;
  return length >= 2 ? kTwoToThree : kOne;
}

// The pieces of a field of 16 to 64 bytes: at 0, Second, Third and length - 16 (some of them the same).
inline std::size_t Second(std::size_t length) { return std::min<std::size_t>(16, length - 16); }
inline std::size_t Third(std::size_t length) { return std::min<std::size_t>(32, length - 16); }

// The routines without vectors, byte by byte: a build for a processor without SSE2 uses them, and the tests
// hold both sets to the same byte-by-byte meaning on every build.
struct PortableRoutines {
  // Length of `text` without its trailing blanks and NULs; `nulFound` tells whether a NUL was among them.
  static std::size_t TrimmedLength(const char* text, std::size_t length, bool& nulFound) {
    std::size_t n = length;
    bool nul = false;
    while (n > 0 && (static_cast<unsigned char>(text[n - 1]) & 0xDF) == 0) {
      nul |= text[n - 1] == '\0';
      --n;
    }
    nulFound = nul;
    return n;
  }

  // The meaning of every StaysAsItIs routine: NULs only, or a character and no NUL.
  static bool StaysAsItIs(const char* text, std::size_t length) {
    unsigned any = 0;
    bool nul = false;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned byte = static_cast<unsigned char>(text[i]);
      any |= byte;
      nul |= byte == 0;
    }
    return (any & 0xDFu) != 0 ? !nul : any == 0;
  }
  static bool StaysAsItIs2To3(const char* text, std::size_t length) { return StaysAsItIs(text, length); }
  static bool StaysAsItIs4To7(const char* text, std::size_t length) { return StaysAsItIs(text, length); }
  static bool StaysAsItIs8To15(const char* text, std::size_t length) { return StaysAsItIs(text, length); }
  static bool StaysAsItIs16To64(const char* text, std::size_t length, std::size_t, std::size_t) {
    return StaysAsItIs(text, length);
  }
  static bool StaysAsItIsLonger(const char* text, std::size_t length) { return StaysAsItIs(text, length); }
};

#if defined(__SSE2__)
struct Sse2Routines {
  // Length of `text` without its trailing blanks and NULs, scanned from the end sixteen bytes at a time
  // (one bit per byte from two vector compares), or eight for a field shorter than that (a byte is blank or
  // NUL exactly when its bits other than 0x20 are all clear). Bytes left over in front are read again as the
  // field's first sixteen (eight), those already seen masked off. `nulFound` tells whether a NUL was among
  // the bytes cut.
  static std::size_t TrimmedLength(const char* text, std::size_t length, bool& nulFound) {
    std::size_t n = length;
    bool nul = false;  // a local: a store through the reference would be repeated for every piece
    if (n >= 16) {
      const __m128i blank = _mm_set1_epi8(' ');
      const __m128i zero = _mm_setzero_si128();
      // The bytes of the 16 at `at` that `look` selects: bit i stands for byte i.
      const auto scan = [&](const char* at, unsigned look, std::size_t& kept) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & look;
        const unsigned chars = ~(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))) | nuls) & look;
        if (chars == 0) {
          nul |= nuls != 0;
          return false;
        }
        const int last = 31 - std::countl_zero(chars);  // the highest set bit: the last byte to keep
        nul |= (nuls >> (last + 1)) != 0;
        kept = static_cast<std::size_t>(last) + 1;
        return true;
      };
      std::size_t kept = 0;
      do {
        if (scan(text + n - 16, 0xFFFFu, kept)) {
          nulFound = nul;
          return n - 16 + kept;
        }
        n -= 16;
      } while (n >= 16);
      if (n > 0 && scan(text, (1u << n) - 1, kept)) {
        nulFound = nul;
        return kept;
      }
      nulFound = nul;
      return 0;
    }
    if (n >= 8) {
      constexpr std::uint64_t kNotBlankOrNul = 0xDFDFDFDFDFDFDFDFULL;
      constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
      // The bytes of the 8 at `at` that `look` selects: byte i sits at bits 8i.
      const auto scan = [&](const char* at, std::uint64_t look, std::size_t& kept) {
        const std::uint64_t word = coding::DecodeFixed64({reinterpret_cast<const std::byte*>(at), 8});
        const std::uint64_t nuls = (word ^ kBlanks) & look;  // among blanks and NULs, nonzero for a NUL
        const std::uint64_t chars = word & kNotBlankOrNul & look;
        if (chars == 0) {
          nul |= nuls != 0;
          return false;
        }
        const int last = (63 - std::countl_zero(chars)) / 8;
        if (last < 7) nul |= (nuls >> (8 * (last + 1))) != 0;
        kept = static_cast<std::size_t>(last) + 1;
        return true;
      };
      std::size_t kept = 0;
      if (scan(text + n - 8, ~std::uint64_t{0}, kept)) {
        nulFound = nul;
        return n - 8 + kept;
      }
      n -= 8;
      if (n > 0 && scan(text, (std::uint64_t{1} << (8 * n)) - 1, kept)) {
        nulFound = nul;
        return kept;
      }
      nulFound = nul;
      return 0;
    }
    while (n > 0 && (static_cast<unsigned char>(text[n - 1]) & 0xDF) == 0) {
      nul |= text[n - 1] == '\0';
      --n;
    }
    nulFound = nul;
    return n;
  }

  // REQUIRES: 2 <= length <= 3.
  static bool StaysAsItIs2To3(const char* text, std::size_t length) {
    const __m128i any = _mm_set1_epi32(static_cast<int>(Bytes(text, 0, 2) | Bytes(text, length - 2, 2) << 16));
    return Decide(any, any);
  }

  // REQUIRES: 4 <= length <= 7.
  static bool StaysAsItIs4To7(const char* text, std::size_t length) {
    const __m128i any =
        _mm_set1_epi64x(static_cast<long long>(Bytes(text, 0, 4) | Bytes(text, length - 4, 4) << 32));
    return Decide(any, any);
  }

  // REQUIRES: 8 <= length <= 15.
  static bool StaysAsItIs8To15(const char* text, std::size_t length) {
    const __m128i any = _mm_set_epi64x(static_cast<long long>(Bytes(text, length - 8, 8)),
                                       static_cast<long long>(Bytes(text, 0, 8)));
    return Decide(any, any);
  }

  // REQUIRES: 16 <= length <= 64; second and third as Second(length) and Third(length).
  static bool StaysAsItIs16To64(const char* text, std::size_t length, std::size_t second, std::size_t third) {
    const __m128i a = Load(text);
    const __m128i b = Load(text + second);
    const __m128i c = Load(text + third);
    const __m128i d = Load(text + length - 16);
    return Decide(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)),
                  _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d)));
  }

  // REQUIRES: length > 64.
  static bool StaysAsItIsLonger(const char* text, std::size_t length) {
    __m128i any = Load(text);
    __m128i least = any;
    for (std::size_t at = 16; at + 16 < length; at += 16) {
      const __m128i piece = Load(text + at);
      any = _mm_or_si128(any, piece);
      least = _mm_min_epu8(least, piece);
    }
    const __m128i last = Load(text + length - 16);
    return Decide(_mm_or_si128(any, last), _mm_min_epu8(least, last));
  }

 private:
  static __m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

  static std::uint64_t Bytes(const char* text, std::size_t at, std::size_t n) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + at, n);
    return word;
  }

  // The answer from the two reductions, lane by lane.
  static bool Decide(__m128i any, __m128i least) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i notBlank = _mm_set1_epi8(static_cast<char>(0xDF));
    const bool character = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, notBlank), zero)) != 0xFFFF;
    if (character) return _mm_movemask_epi8(_mm_cmpeq_epi8(least, zero)) == 0;  // no NUL
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF;              // NULs only
  }
};

using Routines = Sse2Routines;
#else
using Routines = PortableRoutines;
#endif

inline std::size_t TrimmedLength(const char* text, std::size_t length, bool& nulFound) {
  return Routines::TrimmedLength(text, length, nulFound);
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

// One byte: only a blank changes (to no value).
inline bool StaysAsItIs1(const char* text) { return text[0] != ' '; }

// REQUIRES: 2 <= length <= 3.
inline bool StaysAsItIs2To3(const char* text, std::size_t length) { return Routines::StaysAsItIs2To3(text, length); }
// REQUIRES: 4 <= length <= 7.
inline bool StaysAsItIs4To7(const char* text, std::size_t length) { return Routines::StaysAsItIs4To7(text, length); }
// REQUIRES: 8 <= length <= 15.
inline bool StaysAsItIs8To15(const char* text, std::size_t length) { return Routines::StaysAsItIs8To15(text, length); }
// REQUIRES: 16 <= length <= 64; second and third as Second(length) and Third(length).
inline bool StaysAsItIs16To64(const char* text, std::size_t length, std::size_t second, std::size_t third) {
  return Routines::StaysAsItIs16To64(text, length, second, third);
}
// REQUIRES: length > 64.
inline bool StaysAsItIsLonger(const char* text, std::size_t length) {
  return Routines::StaysAsItIsLonger(text, length);
}

// The routine of the field's range of lengths, from the set R.
template <class R = Routines>
bool StaysAsItIs(const char* text, std::size_t length) {
  if (length == 0) return true;
  switch (RangeOf(length)) {
    case kOne: return StaysAsItIs1(text);
    case kTwoToThree: return R::StaysAsItIs2To3(text, length);
    case kFourToSeven: return R::StaysAsItIs4To7(text, length);
    case kEightToFifteen: return R::StaysAsItIs8To15(text, length);
    case kSixteenToSixtyFour: return R::StaysAsItIs16To64(text, length, Second(length), Third(length));
    case kLonger:
    case kLengthRanges: break;  // a count, not a range
  }
  return R::StaysAsItIsLonger(text, length);
}

// Normalize's exact rules, for a caller that has run a StaysAsItIs routine on the field already. Out of
// line: few fields need it, and inlined into the record copy's test loops it costs them registers.
[[gnu::noinline]] inline void NormalizeByRules(std::span<std::byte> field) {
  char* text = reinterpret_cast<char*>(field.data());
  bool nul = false;
  const std::size_t n = TrimmedLength(text, field.size(), nul);
  if (AllBlanks({text, n})) {
    std::memset(text, 0, field.size());
  } else if (nul) {
    std::memset(text + n, ' ', field.size() - n);
  }
}

// What Write(field, Read(field)) stores, where the field already lies: blanks in place of trailing NULs,
// or no value when only blanks are left.
inline void Normalize(std::span<std::byte> field) {
  if (!StaysAsItIs(reinterpret_cast<const char*>(field.data()), field.size())) NormalizeByRules(field);
}

}  // namespace store::text_field
