// The copy's block digest: whatever order a file is written in, the digest made from the writes (and the
// blocks read back) is the one a reader of the whole file computes, and a file written in order from its
// front, its header rewritten last, is read back only where the header lies.
#include "digest/block_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using digest::BlockDigest;
// Reaches each digest by two ways and compares them: BlockDigest, told of every write and cut and
// able to fetch bytes again through a callback, and BlockDigestHex over the finished bytes.
// Written keeps the bytes and the digest in step, so changes have to go through its Write and Cut.
// A table of cases also limits how much may be read back, and a random test mixes the operations.
// Offsets are given in kBlock so that they fall around block edges.
constexpr std::uint64_t kBlock = BlockDigest::kBlock;

// A file in memory and the digest told of every change to it.
struct Written {
  std::string bytes;
  // Must stay declared after bytes, because members are initialised in that order and the
  // constructor takes the size from bytes.
  BlockDigest digest;
  // The digest learns only the length of the earlier contents, so it can know those bytes only by
  // reading them back.
  explicit Written(std::string before = {}) : bytes(std::move(before)), digest(bytes.size()) {}
  void Write(std::uint64_t at, const std::string& data) {
    // A write past the end leaves a gap of zeros, as in a file. The digest is told just the offset
    // and the data, so it must account for the gap itself. Without the resize, replace would throw
    // for an offset past the end.
    if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), '\0');
    bytes.replace(at, data.size(), data);
    digest.Wrote(at, data);
  }
  // A size above the present one lengthens the bytes with zeros, and the digest is told the new
  // size either way.
  void Cut(std::uint64_t size) {
    bytes.resize(size, '\0');
    digest.Truncated(size);
  }
  std::string Hex() {
    return digest.Hex(bytes.size(), [this](std::uint64_t at, std::span<std::byte> out) {
      // A failed ASSERT returns from the lambda alone, which keeps the copy below from running
      // past the end of the string.
      ASSERT_LE(at + out.size(), bytes.size());
      std::memcpy(out.data(), bytes.data() + at, out.size());
    });
  }
};

// The pattern repeats after 23 characters: Filled(25, 'a') runs from a to w, then a, b. Different
// start letters tell the writes of a case apart.
std::string Filled(std::size_t size, char from) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(from + i % 23);
  return s;
}

// The format is what copies already made hold: it must not change.
TEST(BlockDigestTest, KnownDigests) {
  EXPECT_EQ(digest::BlockDigestHex(""), "2c0a8a99dc147d5445c3b49d035665b2");
  EXPECT_EQ(digest::BlockDigestHex("abc"), "00bb8f5bbcc6694e541b81f687d45e2f");
  EXPECT_NE(digest::BlockDigestHex(std::string(kBlock, 'a')), digest::BlockDigestHex(std::string(kBlock + 1, 'a')));
  // Both strings hold nothing but zeros, so the length itself must enter the digest.
  EXPECT_NE(digest::BlockDigestHex(std::string(3, '\0')), digest::BlockDigestHex(std::string(4, '\0')));
}

TEST(BlockDigestTest, WrittenInAnyOrderItIsTheWholeFilesDigest) {
  const std::string old = Filled(3 * kBlock + 100, 'a');
  const struct Case {
    const char* name;
    std::string before;
    void (*write)(Written&);
    // An upper limit in bytes for the first Hex call; reading less also passes.
    std::uint64_t readBackAtMost;
    bool knownAfter;  // asked again with nothing written since, it reads nothing back
  } cases[] = {
      {"in order", "", [](Written& w) { w.Write(0, Filled(5 * kBlock + 7, 'b')); }, 0, true},
      {"in pieces across blocks", "",
       [](Written& w) {
         // Each piece starts where the last one ended, so nothing has to be read back.
         for (std::uint64_t at = 0; at < 3 * kBlock; at += 999) w.Write(at, Filled(999, 'c'));
       },
       0, true},
      {"emptied to its header, records appended, header rewritten", old,
       [](Written& w) {
         w.Cut(400);
         w.Write(0, Filled(400, 'h'));
         for (int i = 0; i < 40; ++i) w.Write(400 + i * 5000, Filled(5000, 'r'));
         // This changes the front after later records were written, which is what the allowance of
         // one block is for.
         w.Write(0, Filled(32, 'H'));
       },
       kBlock, true},
      {"header written short of the first record: old bytes between", old,
       [](Written& w) {
         // Bytes 400 to 999 survive from the old contents and are never written, so only reading
         // back can supply them.
         w.Cut(1000);
         w.Write(0, Filled(400, 'h'));
         w.Write(1000, Filled(3 * kBlock, 'r'));
       },
       kBlock, true},
      {"a write past the end leaves zeros", "",
       [](Written& w) {
         w.Write(0, Filled(100, 'h'));
         w.Write(kBlock + 500, Filled(300, 'm'));
         w.Write(3 * kBlock, Filled(10, 'n'));
       },
       0, true},
      {"one record rewritten in place", old, [](Written& w) { w.Write(kBlock + 10, Filled(50, 'e')); },
       4 * kBlock, false},
      {"cut inside a digested block, then written on", "",
       [](Written& w) {
         w.Write(0, Filled(2 * kBlock + 10, 'a'));
         // Five bytes of the second block remain, and the next write continues right behind them.
         w.Cut(kBlock + 5);
         w.Write(kBlock + 5, Filled(kBlock, 'z'));
       },
       kBlock, true},
      {"a write that overlaps the digested end", "",
       [](Written& w) {
         w.Write(0, Filled(kBlock + 100, 'a'));
         // Starts 50 bytes before the end and finishes 150 bytes past it, so it both replaces and
         // appends.
         w.Write(kBlock + 50, Filled(200, 'o'));
       },
       kBlock, true},
      {"grown by a cut, then written past it", "",
       [](Written& w) {
         w.Write(0, Filled(10, 'a'));
         // The file is only 10 bytes long, so this cut lengthens it; the write after it leaves a
         // further gap of 3 zeros.
         w.Cut(kBlock);
         w.Write(kBlock + 3, Filled(10, 'q'));
       },
       2 * kBlock, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Written w(c.before);
    c.write(w);
    EXPECT_EQ(w.Hex(), digest::BlockDigestHex(w.bytes));
    EXPECT_LE(w.digest.bytesReadBack(), c.readBackAtMost);
    // The second call shows that asking does not disturb the digest. The count read below covers
    // this latest call alone, not a running total.
    EXPECT_EQ(w.Hex(), digest::BlockDigestHex(w.bytes));
    if (c.knownAfter) {
      EXPECT_EQ(w.digest.bytesReadBack(), 0u);
    }
  }
}

TEST(BlockDigestTest, RandomWritesAndCutsAgreeWithTheWholeFile) {
  // The fixed seed makes a failing round come up again when the test is rerun.
  std::mt19937_64 random(31);
  for (int round = 0; round < 200; ++round) {
    Written w(Filled(random() % (3 * kBlock), 'x'));
    for (int op = 0; op < 12; ++op) {
      const std::uint64_t size = w.bytes.size();
      switch (random() % 4) {
        case 0:  // append
          // The length may be 0, so an empty write must do no harm.
          w.Write(size, Filled(random() % (kBlock + 3), 'a'));
          break;
        case 1:  // anywhere, possibly past the end
          w.Write(random() % (size + kBlock + 1), Filled(1 + random() % 3000, 'w'));
          break;
        case 2:
          // The new size can be up to 1999 bytes above the old one, so this also grows the file.
          w.Cut(random() % (size + 2000));
          break;
        default:
          // Asking in the middle makes later writes and cuts work on a digest that has already
          // been read.
          EXPECT_EQ(w.Hex(), digest::BlockDigestHex(w.bytes)) << "round " << round << " op " << op;
      }
    }
    // A round may never have drawn the comparing case, so each one ends with a check, and the
    // first mismatch here stops the test.
    ASSERT_EQ(w.Hex(), digest::BlockDigestHex(w.bytes)) << "round " << round;
  }
}

}  // namespace
