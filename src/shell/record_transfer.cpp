// Why each byte move stores exactly what the text rules store:
//   text     ReadText gives the field without trailing blanks and NULs (all NULs: ""); AssignText cuts it to
//            the binding's size, stores NULL for blanks only, else the cut text padded with blanks.
//   whole    "%d" of a 32/16-bit value parses back to itself and passes the same-width range check (the
//            NULL pattern is outside every range and maps to itself).
//   double   the text form rounds to 15 significant digits. A normal double whose shortest round-trip form
//            has at most 15 digits is printed as that form and parsed back to itself (15 decimal digits
//            survive a trip through a double and back). -0.0 (printed "0"), subnormals, NaN and infinities
//            do not qualify and take the text rules.
//   date     "yyyy-mm-dd" for years 1..9999 parses back to the same day; other days are refused there.
//   logical  "True"/"False" from the true/false bytes, "" (NULL) from any other byte.
// A run of such fields with the same widths on both sides, adjacent in both records, is copied at once and
// each field is then fixed where it lies (text) or checked (double, date) and, if need be, assigned over.

#include "shell/record_transfer.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>

#include "shell/field_text.h"
#include "store/coding.h"
#include "store/field_codec.h"
#include "store/table.h"

namespace shell {
namespace {

using layouts::FieldType;
using store::AdtType;
namespace codec = store::codec;
namespace coding = store::coding;

constexpr int kSignificantDigits = 15;

bool IsText(AdtType t) { return store::FamilyOf(t) == store::TypeFamily::kText; }
bool IsDouble(AdtType t) { return t == AdtType::kDouble || t == AdtType::kCurDouble; }
bool IsWhole(AdtType t) { return t == AdtType::kInteger || t == AdtType::kShortInt; }
bool IsBlob(AdtType t) { return store::FamilyOf(t) == store::TypeFamily::kBlob; }

// True when the text rules store a non-NULL double's bits unchanged.
bool TextFormKeeps(std::uint64_t bits) {
  const double v = coding::DoubleFromBits(bits);
  if (v == 0) return bits == 0;  // -0.0 is read as "0" and comes back as +0.0
  const double magnitude = std::fabs(v);
  if (!(magnitude >= DBL_MIN && magnitude <= DBL_MAX)) return false;  // subnormal, infinite, NaN
  // Up to four decimals, the usual case, without printing: when m / 10^4 gives v back for a whole m of
  // at most 15 digits, v is the double nearest to that decimal, so its shortest form is no longer.
  if (magnitude < 1e11) {
    const double m = std::nearbyint(v * 1e4);
    if (m / 1e4 == v) return true;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest round-trip form
  int digits = 0;
  int trailingZeros = 0;
  bool started = false;
  for (const char* p = buf; p != r.ptr && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (*p == '0') {
      if (started) ++trailingZeros;
      continue;
    }
    started = true;
    digits += trailingZeros + 1;
    trailingZeros = 0;
  }
  return digits <= kSignificantDigits;
}

// Length without trailing blanks and NULs, eight bytes at a time: a byte is blank or NUL exactly when
// its bits other than 0x20 are all clear. `nulFound` tells whether a NUL was among them.
std::size_t TrimmedLength(const char* text, std::size_t length, bool& nulFound) {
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

// A text field already copied: blanks in place of trailing NULs, or NULL when only blanks are left.
void FixTextInPlace(char* text, std::size_t length) {
  bool nul = false;
  const std::size_t n = TrimmedLength(text, length, nul);
  std::size_t blanks = 0;
  while (blanks < n && text[blanks] == ' ') ++blanks;
  if (blanks == n) {
    std::memset(text, 0, length);
  } else if (nul) {
    std::memset(text + n, ' ', length - n);
  }
}

std::int32_t FirstDay() {
  static const std::int32_t day = store::JulianDay(1, 1, 1);
  return day;
}

std::int32_t LastDay() {
  static const std::int32_t day = store::JulianDay(9999, 12, 31);
  return day;
}

}  // namespace

RecordTransfer::RecordTransfer(std::span<const Assignment> assignments, AdsTable& source, AdsTable& destination,
                               bool compiled)
    : source_(source), destination_(destination) {
  ops_.reserve(assignments.size());
  for (const Assignment& a : assignments) ops_.push_back(Op{OpKind::kTextRules, a});
  // A column assigned twice would make the order of constants and moves matter; reading and writing one
  // table would make the source record the one being built. Neither happens in the plans: keep the text rules.
  bool repeated = false;
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    for (std::size_t j = i + 1; j < assignments.size(); ++j) {
      if (assignments[i].destination == assignments[j].destination) repeated = true;
    }
  }
  if (!compiled || repeated || &source == &destination || source.raw() == nullptr || destination.raw() == nullptr) {
    return;
  }
  compiled_ = true;
  for (Op& op : ops_) {
    if (op.assignment.kind == plans::AssignRun::kSource) op.kind = Choose(op.assignment, op);
  }
  PrepareStartingRecord();
  FormBlocks();
}

RecordTransfer::OpKind RecordTransfer::Choose(const Assignment& a, Op& op) const {
  const AdsTable::Binding* sb = source_.FindBinding(a.source);
  const AdsTable::Binding* db = destination_.FindBinding(a.destination);
  if (sb == nullptr || db == nullptr) return OpKind::kTextRules;  // fails on the first record, as it should
  const store::ColumnInfo& s = source_.raw()->columns()[static_cast<std::size_t>(a.source - 1)];
  const store::ColumnInfo& d = destination_.raw()->columns()[static_cast<std::size_t>(a.destination - 1)];
  op.from = s.offset;
  op.to = d.offset;
  op.fromLength = s.length;
  op.toLength = d.length;
  const FieldType parseAs = db->parseAs;

  if (IsText(s.type) && IsText(d.type)) {
    op.cut = db->size < 0 ? d.length : static_cast<std::uint16_t>(std::min<int>(db->size, d.length));
    return OpKind::kText;
  }
  if (IsWhole(s.type)) {
    // Every source value passes a 32-bit check; only a 16-bit one could refuse it.
    const bool checks32 = parseAs == FieldType::ftInteger || parseAs == FieldType::ftAutoInc;
    if (checks32 && (!db->write || parseAs == FieldType::ftAutoInc)) return OpKind::kNothing;
    if (db->write && d.type == s.type &&
        parseAs == (s.type == AdtType::kInteger ? FieldType::ftInteger : FieldType::ftSmallint)) {
      return OpKind::kCopy;
    }
    if (IsDouble(d.type)) return s.type == AdtType::kInteger ? OpKind::kIntegerToDouble : OpKind::kShortIntToDouble;
    return OpKind::kTextRules;
  }
  if (IsDouble(s.type) && IsDouble(d.type)) return OpKind::kDouble;
  if (s.type == AdtType::kDate && d.type == AdtType::kDate) return OpKind::kDate;
  if (s.type == AdtType::kLogical && d.type == AdtType::kLogical) return OpKind::kLogical;
  return OpKind::kTextRules;
}

void RecordTransfer::PrepareStartingRecord() {
  // The constants go through the text rules once, into a record nobody posts; one the destination refuses
  // stays with the text rules so that it fails on the first record, in its turn. Blobs live outside the
  // record and stay with the text rules too.
  bool any = false;
  destination_.Append();
  std::span<std::byte> record = destination_.raw()->RecordBufferBytes();
  std::vector<std::byte> before;
  for (Op& op : ops_) {
    const Assignment& a = op.assignment;
    if (a.kind != plans::AssignRun::kText && a.kind != plans::AssignRun::kLogical) continue;
    if (destination_.FindBinding(a.destination) == nullptr) continue;
    if (IsBlob(destination_.raw()->columns()[static_cast<std::size_t>(a.destination - 1)].type)) continue;
    before.assign(record.begin(), record.end());
    try {
      ByTextRules(a);
      op.kind = OpKind::kNothing;
      any = true;
    } catch (const std::exception&) {
      std::copy(before.begin(), before.end(), record.begin());
    }
  }
  if (any) start_.assign(record.begin(), record.end());
  destination_.Cancel();
}

void RecordTransfer::ByTextRules(const Assignment& a) {
  switch (a.kind) {
    case plans::AssignRun::kSource:
      source_.ReadText(a.source, value_);
      destination_.AssignText(a.destination, value_);
      break;
    case plans::AssignRun::kText: destination_.AssignText(a.destination, a.text); break;
    case plans::AssignRun::kLogical: destination_.AssignLogical(a.destination, a.logical); break;
    case plans::AssignRun::kNotAssigned: break;
  }
}

void RecordTransfer::FormBlocks() {
  // A field whose bytes either stay as they are or are fixed where they lie can be copied together with
  // its neighbours: one copy for a run of adjacent fields instead of one per field.
  auto sameWidth = [](const Op& op) {
    switch (op.kind) {
      case OpKind::kText: return op.fromLength == op.toLength && op.cut >= op.toLength;
      case OpKind::kCopy:
      case OpKind::kDouble:
      case OpKind::kDate:
      case OpKind::kLogical: return op.fromLength == op.toLength;
      default: return false;
    }
  };
  std::vector<Op> formed;
  formed.reserve(ops_.size() * 2);
  for (std::size_t i = 0; i < ops_.size();) {
    std::size_t end = i;
    std::uint32_t length = 0;
    while (end < ops_.size() && sameWidth(ops_[end]) && ops_[end].from == ops_[i].from + length &&
           ops_[end].to == ops_[i].to + length) {
      length += ops_[end].toLength;
      ++end;
    }
    if (end - i < 2) {
      formed.push_back(ops_[i]);
      ++i;
      continue;
    }
    Op block;
    block.kind = OpKind::kBlock;
    block.from = ops_[i].from;
    block.to = ops_[i].to;
    block.blockLength = length;
    formed.push_back(block);
    for (; i < end; ++i) {
      Op op = ops_[i];
      op.inBlock = true;
      if (op.kind == OpKind::kText) op.kind = OpKind::kTextInPlace;
      if (op.kind == OpKind::kCopy) op.kind = OpKind::kNothing;
      formed.push_back(op);
    }
  }
  ops_ = std::move(formed);
}

std::size_t RecordTransfer::CompiledCount() const {
  return static_cast<std::size_t>(std::count_if(ops_.begin(), ops_.end(), [](const Op& op) {
    return op.kind != OpKind::kTextRules && op.kind != OpKind::kBlock;
  }));
}

void RecordTransfer::Build() {
  destination_.Append();
  if (!compiled_) {
    for (const Op& op : ops_) ByTextRules(op.assignment);
    return;
  }
  const std::span<std::byte> out = destination_.raw()->RecordBufferBytes();
  if (!start_.empty()) std::memcpy(out.data(), start_.data(), start_.size());
  const std::span<const std::byte> in = source_.raw()->CurrentRecordBytes();
  for (const Op& op : ops_) {
    std::byte* to = out.data() + op.to;
    const std::byte* from = in.data() + op.from;
    switch (op.kind) {
      case OpKind::kTextRules: ByTextRules(op.assignment); break;
      case OpKind::kNothing: break;
      case OpKind::kText: {
        const char* text = reinterpret_cast<const char*>(from);
        bool nul = false;
        const std::size_t kept = TrimmedLength(text, op.fromLength, nul);
        if (kept > op.cut) destination_.NoteTextCut();
        const std::size_t n = std::min<std::size_t>(kept, op.cut);
        std::size_t blanks = 0;
        while (blanks < n && text[blanks] == ' ') ++blanks;
        if (blanks == n) {
          std::memset(to, 0, op.toLength);
        } else {
          std::memcpy(to, from, n);
          std::memset(to + n, ' ', op.toLength - n);
        }
        break;
      }
      case OpKind::kBlock: std::memcpy(to, from, op.blockLength); break;
      case OpKind::kTextInPlace: FixTextInPlace(reinterpret_cast<char*>(to), op.toLength); break;
      case OpKind::kCopy:
        if (op.toLength == 4) {
          std::memcpy(to, from, 4);
        } else {
          std::memcpy(to, from, 2);
        }
        break;
      case OpKind::kIntegerToDouble: {
        const auto v = static_cast<std::int32_t>(coding::DecodeFixed32({from, 4}));
        coding::EncodeFixed64({to, 8}, v == codec::kNullInt32 ? codec::kNullDoubleBits
                                                               : coding::DoubleBits(static_cast<double>(v)));
        break;
      }
      case OpKind::kShortIntToDouble: {
        const auto v = static_cast<std::int16_t>(coding::DecodeFixed16({from, 2}));
        coding::EncodeFixed64({to, 8}, v == codec::kNullInt16 ? codec::kNullDoubleBits
                                                               : coding::DoubleBits(static_cast<double>(v)));
        break;
      }
      case OpKind::kDouble: {
        const std::uint64_t bits = coding::DecodeFixed64({from, 8});
        if (bits == codec::kNullDoubleBits || TextFormKeeps(bits)) {
          if (!op.inBlock) std::memcpy(to, from, 8);
        } else {
          ByTextRules(op.assignment);
        }
        break;
      }
      case OpKind::kDate: {
        const auto day = static_cast<std::int32_t>(coding::DecodeFixed32({from, 4}));
        if (day == codec::kNullDate || (day >= FirstDay() && day <= LastDay())) {
          if (!op.inBlock) std::memcpy(to, from, 4);
        } else {
          ByTextRules(op.assignment);
        }
        break;
      }
      case OpKind::kLogical: {
        const char c = static_cast<char>(*from);
        *to = std::byte(codec::IsTrueByte(c)    ? codec::kLogicalTrue
                        : codec::IsFalseByte(c) ? codec::kLogicalFalse
                                                : codec::kLogicalNull);
        break;
      }
    }
  }
}

}  // namespace shell
