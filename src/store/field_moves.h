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
// Usage: Add every move, Seal, then Run once per record after the destination's StartNew.
// REQUIRES: both tables stay open, and the destination is not the source, for as long as the object lives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/table.h"

namespace store {

class FieldMoves {
 public:
  enum class Move : std::uint8_t { kText, kBytes, kWholeToDouble, kDouble, kDate, kLogical };

  // What the caller accepts of a double or a date. REQUIRES: keepsDouble is set.
  struct Checks {
    bool (*keepsDouble)(double value) = nullptr;  // for values other than NULL
    std::int32_t firstDay = 0;                    // Julian Day Numbers, both included
    std::int32_t lastDay = 0;
  };

  // The move that copies a field of type `from` into one of type `to`, or none.
  static std::optional<Move> MoveFor(AdtType from, AdtType to);

  FieldMoves(const Table& source, Table& destination, Checks checks);

  // Adds a move of source column `from` into destination column `to` (0-based indices). `keep`: for kText,
  // the characters the destination keeps (at most its width). `tag` names the move in Run's refusals.
  // REQUIRES: MoveFor(types of the two columns) == move; not sealed.
  void Add(Move move, int from, int to, std::size_t keep, int tag);
  // Joins adjacent moves into blocks. Call once, after the last Add.
  void Seal();
  std::size_t size() const { return added_; }

  // The destination's record buffer as it is now becomes the record every Run starts from (constants
  // written once instead of per record); Restore puts it back, Forget returns to the store's blank record.
  // REQUIRES (Keep, Restore): the destination has a record buffer.
  void KeepStartingRecord();
  void RestoreStartingRecord();
  void ForgetStartingRecord();

  // Fills the destination's record buffer (started with StartNew) from the source's current record:
  // the starting record, then every move in the order added. `refused` is cleared, then receives the tags
  // of the values a check refused, in the order added. Returns how many texts kText cut to `keep`.
  std::size_t Run(std::vector<int>& refused);
  // What Run would meet in the source's current record, writing nothing: `refused` as Run's, `cut` the
  // tags of the kText moves that would cut their text, in the order added (both cleared first).
  // For a caller that only asks whether the record would convert (the shell's check).
  void Check(std::vector<int>& refused, std::vector<int>& cut) const;

 private:
  enum class Op : std::uint8_t {
    kText,
    kBytes,
    kIntegerToDouble,
    kShortIntToDouble,
    kDouble,
    kDate,
    kLogical,
    kBlock,        // copies the fields of the steps that follow it at once
    kTextInPlace,  // kText on a field a block has copied
    kTextsInPlace,  // kTextInPlace on the fields places_[from, from + blockLength): one dispatch for a run
  };
  struct Place {
    std::uint32_t to = 0;
    std::uint16_t length = 0;
  };
  struct Step {
    Op op;
    bool inBlock = false;    // a kBlock before it has copied the field
    std::uint16_t fromLength = 0;
    std::uint16_t toLength = 0;
    std::uint16_t keep = 0;  // kText
    std::uint32_t from = 0;  // field offsets in the source and destination records
    std::uint32_t to = 0;
    std::uint32_t blockLength = 0;
    int tag = 0;
  };

  // The value tests Run and Check share.
  static std::size_t TextLength(const Step& step, const std::byte* from);
  bool Keeps(const Step& step, const std::byte* from) const;

  const Table::Impl& source_;
  Table::Impl& destination_;
  Checks checks_;
  std::vector<Step> steps_;
  std::vector<Place> places_;
  std::size_t added_ = 0;
  std::vector<std::byte> start_;  // empty: the store's blank record
};

}  // namespace store
