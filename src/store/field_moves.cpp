// Why a block copy followed by fixing each field in place stores what the field-by-field moves store:
// every move of a block keeps the width, so the copied bytes are the field's bytes; a text is then
// normalised where it lies, a logical byte rewritten, and a double or a date is only checked.

#include "store/field_moves.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "store/coding.h"
#include "store/field_codec.h"
#include "store/short_decimal.h"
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

FieldMoves::FieldMoves(Table& source, Table& destination, Checks checks)
    : source_(*source.impl_), destination_(*destination.impl_), checks_(checks) {}

FieldMoves::FieldMoves(FieldMoves&& other) noexcept
    : source_(other.source_),
      destination_(other.destination_),
      checks_(other.checks_),
      steps_(std::move(other.steps_)),
      copies_(std::move(other.copies_)),
      places_(std::move(other.places_)),
      texts_(std::move(other.texts_)),
      wholes_(std::move(other.wholes_)),
      logicals_(std::move(other.logicals_)),
      doubles_(std::move(other.doubles_)),
      dates_(std::move(other.dates_)),
      startParts_(std::move(other.startParts_)),
      keptStart_(std::exchange(other.keptStart_, false)),
      refused_(std::move(other.refused_)) {}

FieldMoves::~FieldMoves() { ForgetStartingRecord(); }

void FieldMoves::Add(Move move, int from, int to, std::size_t keep, int tag) {
  const ColumnInfo& s = source_.columns[static_cast<std::size_t>(from)];
  const ColumnInfo& d = destination_.columns[static_cast<std::size_t>(to)];
  steps_.push_back({{s.offset, d.offset, s.length, d.length,
                     static_cast<std::uint16_t>(std::min<std::size_t>(keep, d.length)), tag},
                    move});
}

bool FieldMoves::KeepsWidth(const Step& step) {
  switch (step.move) {
    case Move::kText: return step.fromLength == step.toLength && step.keep >= step.toLength;
    case Move::kBytes:
    case Move::kDouble:
    case Move::kDate:
    case Move::kLogical: return step.fromLength == step.toLength;
    case Move::kWholeToDouble: return false;
  }
  return false;
}

void FieldMoves::Seal() {
  // A field whose bytes either stay as they are or are fixed where they lie is copied together with its
  // neighbours: one copy for a run of adjacent fields instead of one per field.
  for (std::size_t i = 0; i < steps_.size();) {
    std::size_t end = i;
    std::uint32_t length = 0;
    while (end < steps_.size() && KeepsWidth(steps_[end]) && steps_[end].from == steps_[i].from + length &&
           steps_[end].to == steps_[i].to + length) {
      length += steps_[end].toLength;
      ++end;
    }
    if (end > i) copies_.push_back({steps_[i].from, steps_[i].to, length});
    if (end == i) end = i + 1;  // a move that changes the width: not copied
    for (; i < end; ++i) {
      const Step& s = steps_[i];
      const Field& field = s;
      switch (s.move) {
        case Move::kText:
          if (KeepsWidth(s)) {
            const text_field::LengthRange range = text_field::RangeOf(s.toLength);
            const bool pieces = range == text_field::kSixteenToSixtyFour;
            places_[range].push_back(
                {s.from, s.to, s.toLength, static_cast<std::uint8_t>(pieces ? text_field::Second(s.toLength) : 0),
                 static_cast<std::uint8_t>(pieces ? text_field::Third(s.toLength) : 0)});
          } else {
            texts_.push_back(field);
          }
          break;
        case Move::kBytes: break;  // copied
        case Move::kWholeToDouble: wholes_.push_back(field); break;
        case Move::kDouble: doubles_.push_back(field); break;
        case Move::kDate: dates_.push_back(field); break;
        case Move::kLogical: logicals_.push_back(field); break;
      }
    }
  }

  // What is left of the starting record once every move has written its field. Stretches the moves write
  // that are shorter than kJoin are copied too, one copy instead of two.
  constexpr std::uint32_t kJoin = 64;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> written;  // (offset, end)
  for (const Copy& c : copies_) written.emplace_back(c.to, c.to + c.length);
  for (const Field& t : texts_) written.emplace_back(t.to, t.to + t.toLength);
  for (const Field& w : wholes_) written.emplace_back(w.to, w.to + 8);
  for (const Field& l : logicals_) written.emplace_back(l.to, l.to + 1);
  std::sort(written.begin(), written.end());
  std::uint32_t at = 0;  // the first byte not known to be written
  const auto keep = [&](std::uint32_t from, std::uint32_t end) {
    if (end <= from) return;
    if (!startParts_.empty() && from - (startParts_.back().first + startParts_.back().second) < kJoin) {
      startParts_.back().second = end - startParts_.back().first;
    } else {
      startParts_.emplace_back(from, end - from);
    }
  };
  for (const auto& [from, end] : written) {
    keep(at, from);
    at = std::max(at, end);
  }
  keep(at, destination_.header.recordLength);
}

void FieldMoves::KeepStartingRecord() {
  const std::span<const std::byte> record = destination_.record;
  destination_.newRecordStart.assign(record.begin(), record.end());
  keptStart_ = true;
}

void FieldMoves::RestoreStartingRecord() {
  std::copy(destination_.newRecordStart.begin(), destination_.newRecordStart.end(), destination_.record.begin());
}

void FieldMoves::ForgetStartingRecord() {
  if (keptStart_) destination_.newRecordStart.clear();
  keptStart_ = false;
}

std::size_t FieldMoves::TextLength(const Field& text, const std::byte* from) {
  bool nul = false;
  return text_field::TrimmedLength(reinterpret_cast<const char*>(from), text.fromLength, nul);
}

// Asked only of values the quick test (RefusedIn) has not kept, or of every value when it does not apply.
bool FieldMoves::KeepsDouble(const std::byte* from) const {
  const std::uint64_t bits = coding::DecodeFixed64({from, 8});
  return bits == codec::kNullDoubleBits || checks_.keepsDouble(coding::DoubleFromBits(bits));
}

bool FieldMoves::KeepsDate(const std::byte* from) const {
  const auto day = static_cast<std::int32_t>(coding::DecodeFixed32({from, 4}));
  return day == codec::kNullDate || (day >= checks_.firstDay && day <= checks_.lastDay);
}

void FieldMoves::RefusedIn(const std::byte* in, std::vector<int>& refused) const {
  refused.clear();
  const auto value = [in](const Field& f) { return coding::DoubleFromBits(coding::DecodeFixed64({in + f.from, 8})); };
  const Field* d = doubles_.data();
  const Field* const end = d + doubles_.size();
  if (checks_.fourDecimalsKept) {
    // Two at a time, the one left over with itself; a value the quick test does not keep is asked about on
    // its own, out of line, so that the loop keeps its constants in registers.
    for (std::size_t pairs = doubles_.size() / 2; pairs > 0; --pairs, d += 2) {
      const int kept = AreNearestToFourDecimals(value(d[0]), value(d[1]));
      if (kept != 3) [[unlikely]] AskAbout(in, d, 2, kept, refused);
    }
    if (d != end) {
      const int kept = AreNearestToFourDecimals(value(*d), value(*d)) & 1;
      if (kept != 1) AskAbout(in, d, 1, kept, refused);
      ++d;
    }
  }
  if (d != end) AskAbout(in, d, static_cast<std::size_t>(end - d), 0, refused);
  for (const Field& date : dates_) {
    if (!KeepsDate(in + date.from)) refused.push_back(date.tag);
  }
  if (refused.size() > 1) std::sort(refused.begin(), refused.end());  // tags grow in the order added
}

void FieldMoves::AskAbout(const std::byte* in, const Field* doubles, std::size_t count, int kept,
                          std::vector<int>& refused) const {
  for (std::size_t i = 0; i < count; ++i) {
    if ((kept & (1 << i)) == 0 && !KeepsDouble(in + doubles[i].from)) refused.push_back(doubles[i].tag);
  }
}

void FieldMoves::CopyRecords(std::uint64_t limit, Finish& finish, Progress& progress) {
  Table::Impl& to = destination_;
  to.RequireWritable("take new records");
  to.BeforeMemoGrows();
  to.BeforeRecordsChange();
  for (std::uint64_t n = 0; n < limit && !source_.eof; ++n) {
    to.StartNewRecord(&startParts_);
    const std::size_t cut = Run(to.record.data(), refused_);
    const std::size_t finishCut = refused_.empty() && !finish.EveryRecord() ? 0 : finish.Record(refused_);
    to.edit = Table::Impl::Edit::kNone;
    to.AppendRecordBuffer();
    ++progress.stored;
    progress.cut += cut + finishCut;
    source_.NextLive();
  }
}

void FieldMoves::CutIn(const std::byte* in, std::vector<int>& cut) const {
  cut.clear();
  for (const Field& t : texts_) {
    if (TextLength(t, in + t.from) > t.keep) cut.push_back(t.tag);
  }
}

void FieldMoves::Check(std::vector<int>& refused, std::vector<int>& cut) const {
  const std::byte* const in = source_.CurrentRecord().data();
  RefusedIn(in, refused);
  CutIn(in, cut);
}

std::size_t FieldMoves::Build(std::vector<int>& refused) {
  Table::Impl& to = destination_;
  to.StartNewRecord(&startParts_);
  return Run(to.record.data(), refused);
}

std::size_t FieldMoves::Run(std::byte* const out, std::vector<int>& refused) const {
  const std::byte* const in = source_.CurrentRecord().data();
  for (const Copy& c : copies_) coding::CopyBytes(out + c.to, in + c.from, c.length);
  // The text tests read the source, not the bytes just copied: a load of bytes still being stored waits
  // for the stores, field after field.
  namespace tf = text_field;
  const auto fix = [&](tf::LengthRange range, auto stays) {
    for (const Place& p : places_[range]) {
      if (!stays(reinterpret_cast<const char*>(in + p.from), p)) tf::NormalizeByRules({out + p.to, p.length});
    }
  };
  fix(tf::kOne, [](const char* text, const Place&) { return tf::StaysAsItIs1(text); });
  fix(tf::kTwoToThree, [](const char* text, const Place& p) { return tf::StaysAsItIs2To3(text, p.length); });
  fix(tf::kFourToSeven, [](const char* text, const Place& p) { return tf::StaysAsItIs4To7(text, p.length); });
  fix(tf::kEightToFifteen, [](const char* text, const Place& p) { return tf::StaysAsItIs8To15(text, p.length); });
  fix(tf::kSixteenToSixtyFour,
      [](const char* text, const Place& p) { return tf::StaysAsItIs16To64(text, p.length, p.second, p.third); });
  fix(tf::kLonger, [](const char* text, const Place& p) { return tf::StaysAsItIsLonger(text, p.length); });
  std::size_t cut = 0;
  for (const Field& t : texts_) {
    const std::size_t kept = TextLength(t, in + t.from);
    if (kept > t.keep) ++cut;
    text_field::Write({out + t.to, t.toLength},
                      {reinterpret_cast<const char*>(in + t.from), std::min<std::size_t>(kept, t.keep)});
  }
  for (const Field& w : wholes_) {
    std::uint64_t bits = codec::kNullDoubleBits;
    if (w.fromLength == 4) {
      const auto v = static_cast<std::int32_t>(coding::DecodeFixed32({in + w.from, 4}));
      if (v != codec::kNullInt32) bits = coding::DoubleBits(static_cast<double>(v));
    } else {
      const auto v = static_cast<std::int16_t>(coding::DecodeFixed16({in + w.from, 2}));
      if (v != codec::kNullInt16) bits = coding::DoubleBits(static_cast<double>(v));
    }
    coding::EncodeFixed64({out + w.to, 8}, bits);
  }
  for (const Field& l : logicals_) {
    const char c = static_cast<char>(in[l.from]);
    out[l.to] = std::byte(codec::IsTrueByte(c)    ? codec::kLogicalTrue
                          : codec::IsFalseByte(c) ? codec::kLogicalFalse
                                                  : codec::kLogicalNull);
  }
  // Doubles and dates were copied with their neighbours; one refused is stored by the caller over them.
  RefusedIn(in, refused);
  return cut;
}

}  // namespace store
