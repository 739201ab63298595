// Byte order, on-disk structs, calendar arithmetic and the dump's helpers.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "adtdump_dump.h"
#include "adtdump_sha256.h"
#include "store/coding.h"
#include "store/memo_format.h"
#include "store/table_format.h"

namespace {

using namespace store;

// Compares the store's encoders, its column descriptor and memo layouts, its Julian day arithmetic
// and the dump's SHA-256 and code page helpers with fixed expected results. No test here touches a
// file; they work on local buffers and plain values. Integers and descriptors are checked against
// literal bytes and also by a round trip, since an encoder and a decoder that share a mistake
// would still agree with each other. Ints turns bytes into numbers, so that an expected byte order
// can be written as a list.
std::vector<int> Ints(std::span<const std::byte> bytes) {
  std::vector<int> out;
  for (auto b : bytes) out.push_back(std::to_integer<int>(b));
  return out;
}

TEST(StoreCoding, ByteOrder) {
  std::array<std::byte, 8> buf{};
  coding::EncodeFixed32(buf, 0x01020304);
  EXPECT_EQ(Ints(std::span(buf).first(4)), (std::vector<int>{4, 3, 2, 1}));
  coding::EncodeBigEndian32(buf, 0x01020304);
  EXPECT_EQ(Ints(std::span(buf).first(4)), (std::vector<int>{1, 2, 3, 4}));
  coding::EncodeFixed16(buf, 0xABCD);
  EXPECT_EQ(Ints(std::span(buf).first(2)), (std::vector<int>{0xCD, 0xAB}));
  coding::EncodeFixed64(buf, 0x0102030405060708ULL);
  EXPECT_EQ(Ints(buf), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));

  // The values lie on both sides of the 7, 8, 16, 31 and 32 bit limits. The narrower encoders get
  // the value cut to their width: 0x100000000 becomes 0 in 32 bits, and 0x10000 becomes 0 in 16.
  for (std::uint64_t v : {0ULL, 1ULL, 0x7fULL, 0x80ULL, 0xffULL, 0x100ULL, 0xffffULL, 0x10000ULL, 0x7fffffffULL,
                          0x80000000ULL, 0xffffffffULL, 0x100000000ULL, ~0ULL}) {
    SCOPED_TRACE(v);
    coding::EncodeFixed64(buf, v);
    EXPECT_EQ(coding::DecodeFixed64(buf), v);
    coding::EncodeFixed32(buf, static_cast<std::uint32_t>(v));
    EXPECT_EQ(coding::DecodeFixed32(buf), static_cast<std::uint32_t>(v));
    coding::EncodeBigEndian32(buf, static_cast<std::uint32_t>(v));
    EXPECT_EQ(coding::DecodeBigEndian32(buf), static_cast<std::uint32_t>(v));
    coding::EncodeFixed16(buf, static_cast<std::uint16_t>(v));
    EXPECT_EQ(coding::DecodeFixed16(buf), static_cast<std::uint16_t>(v));
  }
}

TEST(StoreFormat, DescriptorRoundTripAndLayout) {
  std::array<std::byte, format::kDescriptorSize> raw{};
  format::ColumnDescriptor d{"NAME", 4, 5, 30, 2};
  d.EncodeTo(raw);
  EXPECT_EQ(std::to_integer<int>(raw[0]), 'N');
  EXPECT_EQ(std::to_integer<int>(raw[format::kTypeOffset]), 4);
  EXPECT_EQ(std::to_integer<int>(raw[format::kFieldOffsetOffset]), 5);
  EXPECT_EQ(std::to_integer<int>(raw[format::kFieldLengthOffset]), 30);
  format::ColumnDescriptor back;
  back.DecodeFrom(raw);
  EXPECT_EQ(back.name, "NAME");
  EXPECT_EQ(back.type, 4);
  EXPECT_EQ(back.offset, 5u);
  EXPECT_EQ(back.length, 30);
  EXPECT_EQ(back.decimals, 2);

  // A 128-character name fills its field with no NUL.
  format::ColumnDescriptor longName{std::string(128, 'x'), 11, 5, 4, 0};
  // The buffer still holds the first descriptor, so the encoder has to overwrite the old name, and
  // the decoder has to stop at the field's width.
  longName.EncodeTo(raw);
  back.DecodeFrom(raw);
  EXPECT_EQ(back.name, std::string(128, 'x'));
}

TEST(StoreFormat, MemoPointerAndHeader) {
  std::array<std::byte, memo::kPointerSize> raw{};
  memo::BlobPointer{0x12345678, 9}.EncodeTo(raw);
  // The pointer is stored low byte first, while the header below is stored high byte first; mixing
  // up the two coders would break one of these lines.
  EXPECT_EQ(Ints(raw), (std::vector<int>{0x78, 0x56, 0x34, 0x12, 9, 0, 0, 0, 0}));
  std::array<std::byte, 8> header{};
  memo::MemoHeader{128, 8}.EncodeTo(header);
  EXPECT_EQ(Ints(header), (std::vector<int>{0, 0, 0, 128, 0, 0, 0, 8}));
  // The header region takes 1024 bytes, the same 128 blocks of 8 as above, so with blocks of 256
  // the data begins at block 4.
  EXPECT_EQ(memo::FirstDataBlock(256), 4u);
  EXPECT_EQ(memo::BlocksFor(0, 8), 0u);
  EXPECT_EQ(memo::BlocksFor(8, 8), 1u);
  // A started block counts as a whole one, so 9 bytes take two blocks of 8.
  EXPECT_EQ(memo::BlocksFor(9, 8), 2u);
}

TEST(StoreJulianDay, AnchorsAndEveryDayRoundTrips) {
  EXPECT_EQ(JulianDay(1970, 1, 1), 2440588);
  EXPECT_EQ(JulianDay(2000, 1, 1), 2451545);
  EXPECT_EQ(JulianDay(1, 1, 1), 1721426);
  EXPECT_EQ(JulianDay(9999, 12, 31), 5373484);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The count starts at a day the anchors above have pinned and then grows by one per date, so a
  // gap or a repeat at a month or year end shows up.
  std::int32_t expected = JulianDay(1, 1, 1);
  for (int y = 1; y <= 9999; ++y) {
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    for (int m = 1; m <= 12; ++m) {
      int days = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
      for (int d = 1; d <= days; ++d, ++expected) {
        // Some 3.65 million days pass here, so an assertion is made only on a mismatch, and FAIL
        // leaves the test at the first wrong day.
        if (JulianDay(y, m, d) != expected) FAIL() << y << "-" << m << "-" << d;
        int yy, mm, dd;
        CivilFromJulianDay(expected, yy, mm, dd);
        if (yy != y || mm != m || dd != d) FAIL() << expected;
      }
    }
  }
}

TEST(AdtDumpHelpers, Sha256KnownDigests) {
  EXPECT_EQ(adtdump::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(adtdump::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first padded block.
  EXPECT_EQ(adtdump::Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes fill exactly 15625 blocks of 64, so the padding needs a block of its own.
  EXPECT_EQ(adtdump::Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(AdtDumpHelpers, CodePageToUtf8) {
  EXPECT_EQ(adtdump::Cp1252ToUtf8("abc"), "abc");
  EXPECT_EQ(adtdump::Cp1252ToUtf8("\xE4\xF6\xFC\xDF"), "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F");  // äöüß
  EXPECT_EQ(adtdump::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");                                 // €
  // A byte without a character in the code page is kept as the code point of the same number, not
  // dropped or replaced.
  EXPECT_EQ(adtdump::Cp1252ToUtf8("\x81"), "\xC2\x81");                                     // unassigned
}

}  // namespace
