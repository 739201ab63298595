// Why a block copy followed by fixing each field in place stores what the field-by-field moves store:
// every move of a block keeps the width, so the copied bytes are the field's bytes; a text is then
// normalised where it lies, a logical byte rewritten, and a double or a date is only checked.

#include "store/field_moves.h"

#include <algorithm>
#include <cstring>

#include "store/coding.h"
#include "store/field_codec.h"
#include "store/table_impl.h"
#include "store/text_field.h"

namespace store {

std::optional<FieldMoves::Move> FieldMoves::MoveFor(AdtType from, AdtType to) {
  const auto isDouble = [](AdtType t) { return t == AdtType::kDouble || t == AdtType::kCurDouble; };
  const auto isWhole = [](AdtType t) { return t == AdtType::kInteger || t == AdtType::kShortInt; };
  if (FamilyOf(from) == TypeFamily::kText && FamilyOf(to) == TypeFamily::kText) return Move::kText;
  if (isWhole(from) && to == from) return Move::kBytes;
  if (isWhole(from) && isDouble(to)) return Move::kWholeToDouble;
  if (isDouble(from) && isDouble(to)) return Move::kDouble;
  if (from == AdtType::kDate && to == AdtType::kDate) return Move::kDate;
  if (from == AdtType::kLogical && to == AdtType::kLogical) return Move::kLogical;
  return std::nullopt;
}

FieldMoves::FieldMoves(const Table& source, Table& destination, Checks checks)
    : source_(*source.impl_), destination_(*destination.impl_), checks_(checks) {}

void FieldMoves::Add(Move move, int from, int to, std::size_t keep, int tag) {
  const ColumnInfo& s = source_.columns[static_cast<std::size_t>(from)];
  const ColumnInfo& d = destination_.columns[static_cast<std::size_t>(to)];
  Step step{};
  switch (move) {
    case Move::kText: step.op = Op::kText; break;
    case Move::kBytes: step.op = Op::kBytes; break;
    case Move::kWholeToDouble: step.op = s.type == AdtType::kInteger ? Op::kIntegerToDouble : Op::kShortIntToDouble; break;
    case Move::kDouble: step.op = Op::kDouble; break;
    case Move::kDate: step.op = Op::kDate; break;
    case Move::kLogical: step.op = Op::kLogical; break;
  }
  step.from = s.offset;
  step.to = d.offset;
  step.fromLength = s.length;
  step.toLength = d.length;
  step.keep = static_cast<std::uint16_t>(std::min<std::size_t>(keep, d.length));
  step.tag = tag;
  steps_.push_back(step);
  ++added_;
}

void FieldMoves::Seal() {
  // A field whose bytes either stay as they are or are fixed where they lie can be copied together with
  // its neighbours: one copy for a run of adjacent fields instead of one per field.
  auto sameWidth = [](const Step& step) {
    switch (step.op) {
      case Op::kText: return step.fromLength == step.toLength && step.keep >= step.toLength;
      case Op::kBytes:
      case Op::kDouble:
      case Op::kDate:
      case Op::kLogical: return step.fromLength == step.toLength;
      default: return false;
    }
  };
  std::vector<Step> formed;
  formed.reserve(steps_.size() * 2);
  for (std::size_t i = 0; i < steps_.size();) {
    std::size_t end = i;
    std::uint32_t length = 0;
    while (end < steps_.size() && sameWidth(steps_[end]) && steps_[end].from == steps_[i].from + length &&
           steps_[end].to == steps_[i].to + length) {
      length += steps_[end].toLength;
      ++end;
    }
    if (end - i < 2) {
      formed.push_back(steps_[i]);
      ++i;
      continue;
    }
    Step block{};
    block.op = Op::kBlock;
    block.from = steps_[i].from;
    block.to = steps_[i].to;
    block.blockLength = length;
    formed.push_back(block);
    for (; i < end; ++i) {
      Step step = steps_[i];
      step.inBlock = true;
      if (step.op == Op::kText) step.op = Op::kTextInPlace;
      if (step.op == Op::kBytes) continue;  // the block has copied it
      formed.push_back(step);
    }
  }
  // Texts fixed in place one after the other need no dispatch each.
  steps_.clear();
  for (std::size_t i = 0; i < formed.size();) {
    std::size_t end = i;
    while (end < formed.size() && formed[end].op == Op::kTextInPlace) ++end;
    if (end - i < 2) {
      steps_.push_back(formed[i]);
      ++i;
      continue;
    }
    Step run{};
    run.op = Op::kTextsInPlace;
    run.inBlock = true;
    run.from = static_cast<std::uint32_t>(places_.size());
    run.blockLength = static_cast<std::uint32_t>(end - i);
    for (; i < end; ++i) places_.push_back({formed[i].to, formed[i].toLength});
    steps_.push_back(run);
  }
}

void FieldMoves::KeepStartingRecord() {
  const std::span<const std::byte> record = destination_.record;
  start_.assign(record.begin(), record.end());
}

void FieldMoves::RestoreStartingRecord() { std::copy(start_.begin(), start_.end(), destination_.record.begin()); }

void FieldMoves::ForgetStartingRecord() { start_.clear(); }

std::size_t FieldMoves::TextLength(const Step& step, const std::byte* from) {
  bool nul = false;
  return text_field::TrimmedLength(reinterpret_cast<const char*>(from), step.fromLength, nul);
}

bool FieldMoves::Keeps(const Step& step, const std::byte* from) const {
  if (step.op == Op::kDouble) {
    const std::uint64_t bits = coding::DecodeFixed64({from, 8});
    return bits == codec::kNullDoubleBits || checks_.keepsDouble(coding::DoubleFromBits(bits));
  }
  const auto day = static_cast<std::int32_t>(coding::DecodeFixed32({from, 4}));
  return day == codec::kNullDate || (day >= checks_.firstDay && day <= checks_.lastDay);
}

void FieldMoves::Check(std::vector<int>& refused, std::vector<int>& cut) const {
  refused.clear();
  cut.clear();
  const std::byte* const in = source_.CurrentRecord().data();
  for (const Step& step : steps_) {
    switch (step.op) {
      case Op::kText:
        if (TextLength(step, in + step.from) > step.keep) cut.push_back(step.tag);
        break;
      case Op::kDouble:
      case Op::kDate:
        if (!Keeps(step, in + step.from)) refused.push_back(step.tag);
        break;
      default: break;  // the other moves store every value whole (a text fixed in place keeps its width)
    }
  }
}

std::size_t FieldMoves::Run(std::vector<int>& refused) {
  refused.clear();
  std::size_t cut = 0;
  std::byte* const out = destination_.record.data();
  if (!start_.empty()) std::memcpy(out, start_.data(), start_.size());
  const std::byte* const in = source_.CurrentRecord().data();
  for (const Step& step : steps_) {
    std::byte* to = out + step.to;
    const std::byte* from = in + step.from;
    switch (step.op) {
      case Op::kText: {
        const std::size_t kept = TextLength(step, from);
        if (kept > step.keep) ++cut;
        const std::size_t n = std::min<std::size_t>(kept, step.keep);
        text_field::Write({to, step.toLength}, {reinterpret_cast<const char*>(from), n});
        break;
      }
      case Op::kBlock: std::memcpy(to, from, step.blockLength); break;
      case Op::kTextInPlace: text_field::Normalize({to, step.toLength}); break;
      case Op::kTextsInPlace: {
        const Place* place = places_.data() + step.from;
        for (const Place* const end = place + step.blockLength; place != end; ++place) {
          text_field::Normalize({out + place->to, place->length});
        }
        break;
      }
      case Op::kBytes:
        if (step.toLength == 4) {
          std::memcpy(to, from, 4);
        } else {
          std::memcpy(to, from, 2);
        }
        break;
      case Op::kIntegerToDouble: {
        const auto v = static_cast<std::int32_t>(coding::DecodeFixed32({from, 4}));
        coding::EncodeFixed64({to, 8}, v == codec::kNullInt32 ? codec::kNullDoubleBits
                                                               : coding::DoubleBits(static_cast<double>(v)));
        break;
      }
      case Op::kShortIntToDouble: {
        const auto v = static_cast<std::int16_t>(coding::DecodeFixed16({from, 2}));
        coding::EncodeFixed64({to, 8}, v == codec::kNullInt16 ? codec::kNullDoubleBits
                                                               : coding::DoubleBits(static_cast<double>(v)));
        break;
      }
      case Op::kDouble:
      case Op::kDate:
        if (!Keeps(step, from)) {
          refused.push_back(step.tag);
        } else if (!step.inBlock) {
          std::memcpy(to, from, step.op == Op::kDouble ? 8 : 4);
        }
        break;
      case Op::kLogical: {
        const char c = static_cast<char>(*from);
        *to = std::byte(codec::IsTrueByte(c)    ? codec::kLogicalTrue
                        : codec::IsFalseByte(c) ? codec::kLogicalFalse
                                                : codec::kLogicalNull);
        break;
      }
    }
  }
  return cut;
}

}  // namespace store
