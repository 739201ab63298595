#pragma once
// How each column type stores a value and "no value" inside its field bytes. Records carry no null bitmap:
// NULL is a reserved pattern in every type.
//
//   type                  value                                   NULL
//   Character, CICharacter  code-page bytes, blank-padded          every byte 0x00
//   Logical               'T' 'F' (true also t Y y 1; false f N n 0)  anything else (a blank is written)
//   Date                  int32 Julian Day Number                 0
//   Integer, Time         int32                                   INT32_MIN
//   ShortInt              int16                                   INT16_MIN
//   AutoInc               uint32                                  never NULL
//   Double, CurDouble     IEEE-754 binary64                       bit pattern kNullDoubleBits
//   Money                 int64 = value * 10^4                    INT64_MIN
//   TimeStamp             int32 Julian Day, int32 milliseconds    Julian Day 0
//   Memo, Binary, Image   blob pointer (memo_format.h)            9 zero bytes; a zero length too

#include <cstddef>
#include <cstdint>
#include <limits>

namespace store::codec {

inline constexpr std::uint64_t kNullDoubleBits = 0x8000000000000020ULL;
inline constexpr std::int32_t kNullInt32 = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int16_t kNullInt16 = std::numeric_limits<std::int16_t>::min();
inline constexpr std::int64_t kNullMoney = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int32_t kNullDate = 0;
inline constexpr double kMoneyScale = 10000.0;  // Money keeps four decimals
inline constexpr std::size_t kTimeStampDateOffset = 0;
inline constexpr std::size_t kTimeStampTimeOffset = 4;

inline constexpr char kLogicalTrue = 'T';
inline constexpr char kLogicalFalse = 'F';
inline constexpr char kLogicalNull = ' ';

inline bool IsTrueByte(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1'; }
inline bool IsFalseByte(char c) { return c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == '0'; }

}  // namespace store::codec
