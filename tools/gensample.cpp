/*
 * Builds the tables of a sample installation, one table and one record at a time. The bill count
 * and seed become one set of sizes; a loop chosen by the table's file name decides which bills,
 * consignees or list entries get a record and passes a context for each to a writer, which asks
 * the value functions column by column. Tables agree with each other because they recompute the
 * same hashes of seed and number instead of sharing records. A table must be finished before its
 * file is complete, since blank text fields are patched in after it is closed.
 */
#include "tools/gensample.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>

#include "layouts/v211.h"
#include "layouts/v252.h"
#include "layouts/v30.h"
#include "layouts/v31.h"
#include "layouts/v4.h"
#include "layouts/v5.h"
#include "store/table.h"
#include "tools/gensample_values.h"
#include "tools/layout_tables.h"

namespace tools {
namespace {

using layouts::FieldType;
using sample::Context;
using sample::Mix;
using sample::Rng;

struct ReleaseInfo {
  Release release;
  std::string_view name;
  std::string_view version;  // as the system record states it
  std::span<const layouts::TableLayout> tables;
};

constexpr std::array<ReleaseInfo, 6> kReleases{{
    {Release::k4x, "4x", "4.10", layouts::v4::kTables},
    {Release::k5x, "5x", "5.20", layouts::v5::kTables},
    {Release::k31x, "31x", "3.15", layouts::v31::kTables},
    {Release::k30x, "30x", "3.02", layouts::v30::kTables},
    {Release::k252, "252", "2.52", layouts::v252::kTables},
    {Release::k211, "211", "2.11", layouts::v211::kTables},
}};

// Needs an entry in kReleases for every Release value, because the search result is dereferenced
// without a test for the end.
const ReleaseInfo& Info(Release r) {
  return *std::find_if(kReleases.begin(), kReleases.end(), [r](const ReleaseInfo& i) { return i.release == r; });
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The sizes of one sample, all derived from the number of bills.
struct Sizes {
  std::uint64_t seed;
  std::string_view version;
  std::int64_t purged;       // purged bills, numbered before the live ones
  std::int64_t bills;
  std::int64_t firstBill;    // number of the first purged bill
  std::int64_t consignees;
  std::int64_t parties;
  std::int64_t descriptions;
  std::int32_t firstDay;

  // For 100 bills there are 10 purged ones, numbered 10001 to 10010, so live bills start at 10011
  // and NextBill gives 10111.
  std::int64_t FirstLiveBill() const { return firstBill + purged; }
  std::int64_t NextBill() const { return FirstLiveBill() + bills; }
  int LinesOf(std::int64_t bill) const { return 1 + static_cast<int>(Mix(seed ^ 0xB01D, static_cast<std::uint64_t>(bill)) % 9); }
  int DeliveriesOf(std::int64_t consignee) const {
    return static_cast<int>(Mix(seed ^ 0xDE11, static_cast<std::uint64_t>(consignee)) % 4);
  }
  Context Base() const {
    Context c;
    c.seed = seed;
    c.nextBill = NextBill();
    c.version = version;
    return c;
  }
  // Cuts one hash into separate choices, so a bill's header and detail lines, made in different
  // passes, name the same consignee, carrier and third party. The date moves on 7 days for every 5
  // groups of forty bills: 400 bills after the first, 400 / 40 * 7 / 5 gives 14 days.
  Context Bill(std::int64_t bill) const {
    Context c = Base();
    c.bill = bill;
    const std::uint64_t h = Mix(seed ^ 0xB111, static_cast<std::uint64_t>(bill));
    c.consignee = static_cast<std::int64_t>(h % static_cast<std::uint64_t>(consignees));
    const int deliveries = DeliveriesOf(c.consignee);
    // A consignee without delivery addresses keeps 0, which also avoids a remainder by zero;
    // otherwise the number stays below DeliveriesOf and so matches a record Fill makes.
    c.delivery = deliveries == 0 ? 0 : static_cast<std::int64_t>((h >> 20) % static_cast<std::uint64_t>(deliveries));
    c.carrier = static_cast<std::int64_t>((h >> 28) % sample::kCarriers);
    c.party = static_cast<std::int64_t>((h >> 36) % static_cast<std::uint64_t>(parties));
    // About forty bills a working day, the oldest first.
    c.date = firstDay + static_cast<std::int32_t>((bill - firstBill) / 40 * 7 / 5);
    return c;
  }
};

// Writes records of one table; each column's value comes from its name, its type and the context.
class TableWriter {
 public:
  // Creates the table file, then opens it for this writer alone. The file name in the salt gives
  // each table its own random values. names_ keeps the order of layout_, so one index serves both,
  // and is lower case because the value functions compare lower-case names.
  TableWriter(const std::filesystem::path& dir, const layouts::TableLayout& table, std::uint64_t seed)
      : layout_(table.layout), salt_(seed ^ sample::HashName(Lower(table.file))) {
    CreateTable(dir / std::string(table.file), table.layout);
    table_ = store::Table::Open(dir, table.file, store::OpenMode::kExclusive, table.file, store::FileSystem::System());
    for (const layouts::Column& c : layout_) names_.push_back(Lower(c.name));
  }

  // Each record has a generator seeded by its own number, so its values do not depend on how many
  // draws earlier records took. count_ goes up only after Post, because Put uses it as the number
  // of the record being built.
  void Write(const Context& ctx) {
    Rng rng(Mix(salt_, count_));
    table_->StartNew();
    for (std::size_t i = 0; i < layout_.size(); ++i) Put(static_cast<int>(i), ctx, rng);
    table_->Post();
    ++count_;
  }

  // Columns and path are copied first because they are needed after the table is gone, and the
  // table is closed before WriteBlanks opens the same file. Write must not be called afterwards,
  // as table_ is then null.
  std::uint64_t Finish() {
    const std::vector<store::ColumnInfo> columns = table_->columns();
    const std::filesystem::path path = table_->path();
    table_->Flush();
    table_.reset();
    WriteBlanks(path, columns);
    return count_;
  }

 private:
  enum class Variant { kNormal, kNull, kFullWidth, kBlanks };

  // The store keeps a text of blanks only as no value, but the old engine stored the blanks, and the
  // programs must read them as the empty text: such fields are written into the file directly, at the
  // places the table format gives them (a u32 data offset at byte 32, the record length at byte 36).
  void WriteBlanks(const std::filesystem::path& path, const std::vector<store::ColumnInfo>& columns) const {
    // Opening for both reading and writing keeps the contents; output mode alone would empty the
    // file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[40];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return;
    auto u32 = [&](int at) {
      return static_cast<std::uint64_t>(header[at]) | static_cast<std::uint64_t>(header[at + 1]) << 8 |
             static_cast<std::uint64_t>(header[at + 2]) << 16 | static_cast<std::uint64_t>(header[at + 3]) << 24;
    };
    const std::uint64_t dataOffset = u32(32), recordLength = u32(36);
    for (std::uint64_t r = 0; r < count_; ++r) {
      for (std::size_t i = 0; i < layout_.size(); ++i) {
        // Asks again for the choice Put made instead of remembering it, so memory does not grow
        // with the number of records.
        if (VariantOf(r, static_cast<int>(i), layout_[i]) != Variant::kBlanks) continue;
        const std::string blanks(columns[i].length, ' ');
        // Counts on records lying in the file in the order they were posted. With a data offset of
        // 400, records of 100 bytes and a column at 20, record 2 is patched at 620.
        file.seekp(static_cast<std::streamoff>(dataOffset + r * recordLength + columns[i].offset));
        file.write(blanks.data(), static_cast<std::streamsize>(blanks.size()));
      }
    }
  }

  // Must stay a function of salt, record and column alone, since Put and WriteBlanks both call it
  // and have to agree. About one field in 40 is left null; texts are also full width or blank at
  // that rate each. Bill numbers are exempt because they tie detail lines to headers.
  Variant VariantOf(std::uint64_t record, int col, const layouts::Column& c) const {
    const std::string& n = names_[static_cast<std::size_t>(col)];
    if (c.type == FieldType::ftBlob || c.type == FieldType::ftAutoInc || n == "hbolno" || n == "dbolno") {
      return Variant::kNormal;
    }
    switch (Mix(Mix(salt_, record), static_cast<std::uint64_t>(col)) % 40) {
      case 0: return Variant::kNull;
      case 1: return c.type == FieldType::ftString ? Variant::kFullWidth : Variant::kNormal;
      case 2: return c.type == FieldType::ftString ? Variant::kBlanks : Variant::kNormal;
      default: return Variant::kNormal;
    }
  }

  void Put(int col, const Context& ctx, Rng& rng) {
    const layouts::Column& c = layout_[static_cast<std::size_t>(col)];
    const std::string& n = names_[static_cast<std::size_t>(col)];
    const Variant v = VariantOf(count_, col, c);
    if (v == Variant::kNull) return;  // a new record holds no value anywhere
    switch (c.type) {
      case FieldType::ftString: {
        std::string text = sample::Text(n, c.size, ctx, rng);
        if (v == Variant::kFullWidth) text = sample::FullWidth(std::move(text), c.size);
        if (v != Variant::kBlanks && !text.empty()) table_->SetText(col, text);
        break;
      }
      case FieldType::ftInteger:
      case FieldType::ftSmallint:
        table_->SetInteger(col, sample::Whole(n, c.type == FieldType::ftSmallint, ctx, rng));
        break;
      case FieldType::ftAutoInc: break;  // the store numbers the record
      case FieldType::ftFloat:
      case FieldType::ftCurrency: table_->SetDouble(col, sample::Real(n, ctx, rng)); break;
      case FieldType::ftDate: table_->SetDate(col, sample::Day(n, ctx, rng)); break;
      case FieldType::ftBoolean: table_->SetLogical(col, sample::Logical(n, ctx, rng)); break;
      case FieldType::ftBlob: table_->SetBlob(col, sample::Logo(ctx.seed)); break;
    }
  }

  layouts::Layout layout_;
  std::uint64_t salt_;
  std::vector<std::string> names_;
  std::unique_ptr<store::Table> table_;
  std::uint64_t count_ = 0;
};

// Fills one table according to what its file holds.
void Fill(TableWriter& w, std::string_view file, const Sizes& p) {
  const std::string f = Lower(file);
  const bool purge = f.starts_with("prg");
  const std::int64_t from = purge ? p.firstBill : p.FirstLiveBill();
  const std::int64_t to = purge ? p.FirstLiveBill() : p.NextBill();
  auto each = [&](std::int64_t n, const std::function<void(Context&, std::int64_t)>& fill) {
    for (std::int64_t i = 0; i < n; ++i) {
      Context c = p.Base();
      fill(c, i);
      w.Write(c);
    }
  };
  if (f == "bolh.adt" || f == "prgh.adt") {
    for (std::int64_t b = from; b < to; ++b) w.Write(p.Bill(b));
  } else if (f == "bold.adt" || f == "prgd.adt") {
    for (std::int64_t b = from; b < to; ++b) {
      Context c = p.Bill(b);
      const int lines = p.LinesOf(b);
      for (int l = 0; l < lines; ++l) {
        // A bill has at most 9 lines, so b * 16 + l is different for each line of each bill and
        // each gets its own draw of a description.
        c.item = static_cast<std::int64_t>(Mix(p.seed ^ 0x17E, static_cast<std::uint64_t>(b * 16 + l)) %
                                           static_cast<std::uint64_t>(p.descriptions));
        w.Write(c);
      }
    }
  } else if (f == "cons.adt" || f == "consignedto.adt") {
    each(p.consignees, [](Context& c, std::int64_t i) {
      c.consignee = i;
      c.carrier = i % sample::kCarriers;
    });
  } else if (f == "delt.adt" || f == "delto.adt") {
    for (std::int64_t k = 0; k < p.consignees; ++k) {
      // Uses the same count as Sizes::Bill, so a delivery number that a header takes from its
      // consignee's addresses has a record here.
      for (int d = 0; d < p.DeliveriesOf(k); ++d) {
        Context c = p.Base();
        c.consignee = k;
        c.delivery = d;
        w.Write(c);
      }
    }
  } else if (f == "carr.adt" || f == "carrier.adt") {
    each(sample::kCarriers, [](Context& c, std::int64_t i) { c.carrier = i; });
  } else if (f == "thir.adt" || f == "thirdp.adt") {
    each(p.parties, [](Context& c, std::int64_t i) { c.party = i; });
  } else if (f == "desc.adt") {
    each(p.descriptions, [](Context& c, std::int64_t i) { c.item = i; });
  } else {
    const std::int64_t n = f == "um.adt"     ? sample::kUnits
                           : f == "clas.adt" ? sample::kClasses
                           : f == "plac.adt" ? sample::kPlacards
                           : f == "eacc.adt" ? 2
                                             : 1;  // control, defaults, labels, system: one record
    each(n, [](Context& c, std::int64_t i) { c.item = i; });
  }
}

}  // namespace

std::optional<Release> ParseRelease(std::string_view text) {
  for (const ReleaseInfo& i : kReleases) {
    if (i.name == text) return i.release;
  }
  return std::nullopt;
}

std::string_view ReleaseName(Release release) { return Info(release).name; }

std::span<const layouts::TableLayout> ReleaseTables(Release release) { return Info(release).tables; }

// Writes and closes one table before starting the next. For 100 bills: 10 purged, max(8, 5) = 8
// consignees, max(4, 2) = 4 third parties and max(12, 10) = 12 descriptions. The minimums also
// keep the remainders in Bill and Fill from dividing by zero. When a table fails, those already
// written stay in the folder.
std::vector<SampleTable> GenerateSample(const std::filesystem::path& dir, const SampleOptions& options) {
  const ReleaseInfo& info = Info(options.release);
  const auto bills = static_cast<std::int64_t>(options.bills);
  const Sizes sizes{
      .seed = options.seed,
      .version = info.version,
      .purged = bills / 10,
      .bills = bills,
      .firstBill = 10001,
      .consignees = std::max<std::int64_t>(8, bills / 20),
      .parties = std::max<std::int64_t>(4, std::min<std::int64_t>(bills / 50, 2000)),
      .descriptions = std::max<std::int64_t>(12, std::min<std::int64_t>(bills / 10, 500)),
      .firstDay = store::JulianDay(1998, 3, 2),
  };
  std::filesystem::create_directories(dir);
  std::vector<SampleTable> written;
  for (const layouts::TableLayout& table : info.tables) {
    TableWriter writer(dir, table, options.seed);
    Fill(writer, table.file, sizes);
    written.push_back({std::string(table.file), writer.Finish()});
  }
  return written;
}

}  // namespace tools
