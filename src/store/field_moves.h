#pragma once
// Field moves: fields of the current record of one table copied into the record buffer of another as
// bytes, for a caller that has decided which of its fields may move so (the shell's compiled record
// transfer). The store owns the encodings (field_codec.h), so it owns what each move does to them:
//
//   move            source -> destination types            what lands in the destination field
//   kText           Character/CICharacter -> either        trailing blanks and NULs off (as GetText), cut to
//                                                          `keep` characters, then as SetText: blanks only
//                                                          -> no value, otherwise padded with blanks
//   kBytes          Integer -> Integer, ShortInt -> ShortInt  the bytes (NULL pattern included)
//   kWholeToDouble  Integer/ShortInt -> Double/CurDouble   the value widened; NULL stays NULL
//   kDouble         Double/CurDouble -> either             the bits, when NULL or the caller's check keeps them
//   kDate           Date -> Date                           the day, when NULL or inside the caller's range
//   kLogical        Logical -> Logical                     'T', 'F' or the NULL byte, as the source reads
//
// A kDouble or kDate value its check refuses is reported by its tag and left to the caller, who stores it
// another way (the field may hold the source's bytes by then). Adjacent fields of equal widths in both
// records are copied as one block and then fixed where they lie. Blobs never move here.
//
// Usage: Add every move, Seal, then CopyRecords (or Check, for a record that is only looked at, or Build,
// for a record set beside one already stored).
// REQUIRES: both tables stay open, and the destination is not the source, for as long as the object lives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "store/table.h"
#include "store/text_field.h"

namespace store {

class FieldMoves {
 public:
  enum class Move : std::uint8_t { kText, kBytes, kWholeToDouble, kDouble, kDate, kLogical };

  // What the caller accepts of a double or a date. REQUIRES: keepsDouble is set.
  struct Checks {
    bool (*keepsDouble)(double value) = nullptr;  // for values other than NULL
    // Set when keepsDouble keeps every value IsNearestToFourDecimals (short_decimal.h) finds: those are
    // kept without the call.
    bool fourDecimalsKept = false;
    std::int32_t firstDay = 0;                    // Julian Day Numbers, both included
    std::int32_t lastDay = 0;
  };

  // The move that copies a field of type `from` into one of type `to`, or none.
  static std::optional<Move> MoveFor(AdtType from, AdtType to);

  FieldMoves(Table& source, Table& destination, Checks checks);
  FieldMoves(FieldMoves&& other) noexcept;
  FieldMoves& operator=(FieldMoves&&) = delete;
  ~FieldMoves();  // the destination's new records start blank again

  // Adds a move of source column `from` into destination column `to` (0-based indices). `keep`: for kText,
  // the characters the destination keeps (at most its width). `tag` names the move where its value is
  // refused or cut.
  // REQUIRES: MoveFor(types of the two columns) == move; not sealed.
  void Add(Move move, int from, int to, std::size_t keep, int tag);
  // Joins adjacent moves into blocks and sorts the rest by kind. Call once, after the last Add.
  void Seal();
  std::size_t size() const { return steps_.size(); }

  // The destination's record buffer as it is now becomes the record every new record of the destination
  // starts as (StartNew copies it instead of the blank record: constants written once instead of per
  // record), for as long as this object lives; Restore puts it back into the record buffer, Forget
  // returns to the blank record.
  // REQUIRES (Keep, Restore): the destination has a record buffer.
  void KeepStartingRecord();
  void RestoreStartingRecord();
  void ForgetStartingRecord();

  // What a caller adds to each record of CopyRecords after the moves, before the record is stored.
  class Finish {
   public:
    // Assigns what the moves left to the caller: the values a check refused (`refused`: their tags, in
    // the order added) and its own columns. Returns how many texts it cut to fit. May throw: that record
    // is then not stored.
    virtual std::size_t Record(const std::vector<int>& refused) = 0;
    // Whether Record is called for a record the checks refused nothing in; a caller with no columns of
    // its own says no, and such a record then costs no call.
    bool EveryRecord() const { return everyRecord_; }

   protected:
    explicit Finish(bool everyRecord) : everyRecord_(everyRecord) {}
    ~Finish() = default;

   private:
    bool everyRecord_;
  };
  struct Progress {
    std::uint64_t stored = 0;  // records stored
    std::uint64_t cut = 0;     // texts cut in them (the moves' and Finish's)
  };
  // Copies records, from the source's current record on, at most `limit` of them: for each a new record
  // (as StartNew), the moves, `finish`, the record stored (as Post), and the source's next live record
  // (as Next).
  // Stops at the source's end. `progress` grows with every record stored, so it is right when something
  // throws too; the records stored before stay stored and the one in the making is not (as with Post).
  void CopyRecords(std::uint64_t limit, Finish& finish, Progress& progress);

  // What the moves would meet in the source's current record, writing nothing: `refused` as for Finish,
  // `cut` the tags of the kText moves that would cut their text, in the order added (both cleared first).
  // For a caller that only asks whether the record would convert (the shell's check).
  void Check(std::vector<int>& refused, std::vector<int>& cut) const;

  // What CopyRecords builds of the source's current record before its Finish, left in the destination's
  // record buffer and not stored: a new record (as StartNew) and every move; `refused` as for Finish.
  // Returns how many texts the moves cut. Also on a destination opened kShared, for a caller that sets
  // the record beside a stored one (the shell's --verify).
  // REQUIRES: the source stands on a record.
  std::size_t Build(std::vector<int>& refused);

 private:
  struct Field {  // a move's source and destination field
    std::uint32_t from = 0;  // offsets in the source and destination records
    std::uint32_t to = 0;
    std::uint16_t fromLength = 0;
    std::uint16_t toLength = 0;
    std::uint16_t keep = 0;  // kText
    int tag = 0;
  };
  struct Step : Field {  // as added
    Move move{};
  };
  // As Seal arranges them for Run: one list per kind of work, each done in one loop, so a record costs no
  // dispatch per field. Every move writes its own destination field, so the order between lists only
  // matters for the copies, which come first.
  struct Copy {  // bytes copied as they are: adjacent fields that keep their widths, at once
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint32_t length = 0;
  };
  struct Place {  // a text field copied by a Copy, fixed after it when the source's bytes need it
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint16_t length = 0;
    std::uint8_t second = 0;  // of 16 to 64 bytes: where its second and third pieces start
    std::uint8_t third = 0;   // (text_field::StaysAsItIs16To64)
  };

  static bool KeepsWidth(const Step& step);
  // Fills the destination's new record from the source's current record: every move, over what the new
  // record started as. `refused` is cleared, then receives the tags of the values a check refused, in the
  // order added. Returns how many texts kText cut to `keep`.
  std::size_t Run(std::byte* out, std::vector<int>& refused) const;
  // The value tests Run and Check share.
  static std::size_t TextLength(const Field& text, const std::byte* from);
  bool KeepsDouble(const std::byte* from) const;
  bool KeepsDate(const std::byte* from) const;
  // Refusals in the order the moves were added.
  void RefusedIn(const std::byte* in, std::vector<int>& refused) const;
  // The tags of the kText moves that cut their text, in the order added.
  void CutIn(const std::byte* in, std::vector<int>& cut) const;
  // The `count` doubles from `doubles` on whose bit in `kept` is clear, each asked about on its own.
  [[gnu::noinline]] void AskAbout(const std::byte* in, const Field* doubles, std::size_t count, int kept,
                                  std::vector<int>& refused) const;

  Table::Impl& source_;
  Table::Impl& destination_;
  Checks checks_;
  std::vector<Step> steps_;
  std::vector<Copy> copies_;
  // One list per routine of text_field::StaysAsItIs, by text_field::RangeOf.
  std::array<std::vector<Place>, text_field::kLengthRanges> places_;
  std::vector<Field> texts_;    // cut or widened: trimmed and written
  std::vector<Field> wholes_;   // Integer or ShortInt (by fromLength) to a double
  std::vector<Field> logicals_;
  std::vector<Field> doubles_;  // checked where a Copy put them
  std::vector<Field> dates_;
  // The bytes of a new record no move writes (with short stretches between them), copied from the
  // starting record by CopyRecords instead of the whole record.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> startParts_;
  bool keptStart_ = false;    // this object set the destination's starting record
  std::vector<int> refused_;  // per record of CopyRecords
};

}  // namespace store
