#pragma once
// The value transfer of a record copy step, worked out once when the step starts.
//
// Every destination column's assignment becomes an op. Where a byte-level move between the two records
// provably stores what the text rules would (read the source as text, assign the text: field_text.h), the
// op moves bytes; otherwise, or for a single value the op cannot vouch for (a double the text form would
// round, a date the text form refuses), it runs the text rules themselves. Byte moves never fail, so the
// first assignment to fail, its message and what is stored are those of the text rules. Constants that the
// destination accepts are written once into the record every new record starts from.
//
// Byte moves (disk types on both sides; anything else takes the text rules):
//   Character/CICharacter -> Character/CICharacter   trailing blanks and NULs off, cut, blanks only -> NULL
//   Integer -> Integer, ShortInt -> ShortInt          the bytes (a 32/16-bit value always fits)
//   Integer/ShortInt -> AutoInc                       nothing (the store numbers it; the value always fits)
//   Integer/ShortInt -> Double/CurDouble              the value widened
//   Double/CurDouble -> Double/CurDouble              the bytes, when the 15-digit text form gives them back
//   Date -> Date                                      the bytes, for 0001-01-01..9999-12-31 and NULL
//   Logical -> Logical                                'T', 'F' or NULL
// Adjacent fields of equal widths on both sides are copied as one block, then fixed in place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/ads.h"

namespace shell {

// One destination column's assignment, with runs of columns expanded so the record loop walks a flat list.
struct Assignment {
  plans::AssignRun::Kind kind;
  int destination;
  int source;
  std::string_view text;
  bool logical;
};

class RecordTransfer {
 public:
  // Both tables open. With `compiled` false every assignment takes the text rules, as the reference the
  // byte moves answer to.
  RecordTransfer(std::span<const Assignment> assignments, AdsTable& source, AdsTable& destination, bool compiled);

  // Starts a new destination record for the source's current record and assigns every column; the
  // caller posts it.
  void Build();

  // How many assignments move bytes (for tests).
  std::size_t CompiledCount() const;

 private:
  enum class OpKind : std::uint8_t {
    kTextRules,  // read as text, assign the text
    kNothing,    // a constant already in the starting record, or an AutoInc column the store numbers
    kText,
    kCopy,
    kIntegerToDouble,
    kShortIntToDouble,
    kDouble,
    kDate,
    kLogical,
    kBlock,        // copies the fields of the ops that follow it at once (same widths, adjacent on both sides)
    kTextInPlace,  // kText on a field a block has copied
  };
  struct Op {
    OpKind kind = OpKind::kTextRules;
    Assignment assignment{};
    std::uint32_t from = 0;  // field offsets in the source and destination records
    std::uint32_t to = 0;
    std::uint16_t fromLength = 0;
    std::uint16_t toLength = 0;
    std::uint16_t cut = 0;  // text: characters the destination keeps
    bool inBlock = false;   // a kBlock before it has copied the field
    std::uint32_t blockLength = 0;
  };

  OpKind Choose(const Assignment& a, Op& op) const;
  void PrepareStartingRecord();
  void FormBlocks();
  void ByTextRules(const Assignment& a);

  AdsTable& source_;
  AdsTable& destination_;
  std::vector<Op> ops_;
  bool compiled_ = false;
  std::vector<std::byte> start_;  // the record every new record starts from; empty: the store's blank one
  std::string value_;            // the text in transit, reused for every value
};

}  // namespace shell
