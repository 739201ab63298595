// Table components over the store. Opening works out, once, what each disk column number stands for
// (layout column, type to parse as, width to cut to), so reading and assigning a value is a lookup and a
// call into the store.

#include "shell/tables/ads.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "shell/tables/field_text.h"
#include "store/table.h"
#include "store/utf8_path.h"

namespace shell {
namespace {

using layouts::FieldType;
using store::AdtType;

// Layout types and disk types meet by family; widths never decide a match.
store::TypeFamily FamilyOf(FieldType type) {
  // Integer, Smallint and AutoInc share one family, so a difference between them is no mismatch;
  // Bind settles the narrower range afterwards.
  switch (type) {
    case FieldType::ftString: return store::TypeFamily::kText;
    case FieldType::ftInteger:
    case FieldType::ftSmallint:
    case FieldType::ftAutoInc: return store::TypeFamily::kWhole;
    case FieldType::ftFloat:
    case FieldType::ftCurrency: return store::TypeFamily::kFloating;
    case FieldType::ftDate: return store::TypeFamily::kDate;
    case FieldType::ftBoolean: return store::TypeFamily::kLogical;
    case FieldType::ftBlob: return store::TypeFamily::kBlob;
  }
  return store::TypeFamily::kUnknown;
}

// The name a disk type goes by in the type mismatch message: the layout's own word for the layout type it
// holds (layouts::TypeName), and a word of the same kind for the types no layout uses.
std::string DiskTypeName(AdtType type) {
  switch (type) {
    case AdtType::kLogical: return std::string(layouts::TypeName(FieldType::ftBoolean));
    case AdtType::kDate: return std::string(layouts::TypeName(FieldType::ftDate));
    case AdtType::kCharacter:
    case AdtType::kCICharacter: return std::string(layouts::TypeName(FieldType::ftString));
    case AdtType::kBinary: return std::string(layouts::TypeName(FieldType::ftBlob));
    case AdtType::kDouble: return std::string(layouts::TypeName(FieldType::ftFloat));
    case AdtType::kInteger: return std::string(layouts::TypeName(FieldType::ftInteger));
    case AdtType::kShortInt: return std::string(layouts::TypeName(FieldType::ftSmallint));
    case AdtType::kAutoInc: return std::string(layouts::TypeName(FieldType::ftAutoInc));
    case AdtType::kCurDouble:
    case AdtType::kMoney: return std::string(layouts::TypeName(FieldType::ftCurrency));
    case AdtType::kMemo: return "Memo";
    case AdtType::kImage: return "Graphic";
    case AdtType::kTime: return "Time";
    case AdtType::kTimeStamp: return "DateTime";
  }
  // A code outside the known types, read from a file, still gets a name that shows its number.
  return "Unknown (type code " + std::to_string(static_cast<int>(type)) + ")";
}

}  // namespace

// --- AdsConnection ---

void AdsConnection::SetConnectPath(std::string path) {
  // Open tables were found under the current path, so it stays fixed until Disconnect.
  if (connected_) {
    throw std::runtime_error("The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE");
  }
  path_ = std::move(path);
}

// Calling this again is harmless, and AdsTable::Open does so for each table it opens; an empty
// path is the one thing refused.
void AdsConnection::Connect() {
  if (connected_) return;
  if (path_.empty()) throw std::runtime_error("Must specify connection string before getting a server connection.");
  // The folder is not checked here: a wrong folder shows when the first table opens.
  connected_ = true;
}

void AdsConnection::Disconnect() {
  // Every table is closed even when one of them fails to write its last records; the first failure is raised.
  std::exception_ptr failure;
  // Close leaves a table in `tables_`, so the list does not change under this loop and the table
  // can be opened again later.
  for (AdsTable* table : tables_) {
    try {
      table->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // Set before the failure is raised, so the connection counts as closed and its path may change
  // even after a failed Close.
  connected_ = false;
  if (failure) std::rethrow_exception(failure);
}

// --- AdsTable ---

AdsTable::AdsTable(const plans::TableComponent& component, AdsConnection& connection)
    : component_(component), connection_(connection) {
  // The connection keeps a bare pointer to this table and the table a reference to the connection:
  // the connection must outlive the table, and the table must not move in memory.
  connection_.tables_.push_back(this);
}

AdsTable::~AdsTable() {
  try {
    Close();
  } catch (const std::exception& e) {
    // Owners close their tables first and report; a destructor can only tell the error stream.
    std::fprintf(stderr, "%s\n", e.what());
  }
  // Runs after a failed Close too; otherwise Disconnect would later call a table that is gone.
  std::erase(connection_.tables_, this);
}

// Opens the file and binds the layout to it. A table that is already open is left as it is,
// including its open mode.
void AdsTable::Open() {
  if (table_) return;
  connection_.Connect();
  store::FileSystem& files = *connection_.files_;
  table_ = store::Table::Open(store::PathFromUtf8(connection_.ConnectPath()), component_.file,
                              Exclusive() ? store::OpenMode::kExclusive : store::OpenMode::kShared, component_.name,
                              files);
  // A layout that does not fit must leave the table closed. If `table_` stayed set, the next Open
  // would return at once with bindings only partly filled.
  try {
    Bind();
  } catch (...) {
    table_.reset();
    bindings_.clear();
    throw;
  }
}

namespace {

// The layout column's fault on disk, without the component's name, or empty when it fits.
std::string Mismatch(const layouts::Column& column, const store::Table& table) {
  // The text carries no component name because both callers, Bind through Fail and
  // LayoutMismatches, put it in front themselves.
  const int index = table.FindColumn(column.name);
  if (index < 0) return "Field '" + std::string(column.name) + "' not found";
  const store::ColumnInfo& info = table.columns()[static_cast<std::size_t>(index)];
  if (FamilyOf(column.type) != store::FamilyOf(info.type)) {
    return "Type mismatch for field '" + std::string(column.name) +
           "', expecting: " + std::string(layouts::TypeName(column.type)) + " actual: " + DiskTypeName(info.type);
  }
  return {};
}

}  // namespace

// Gathers every fault of the layout, where Bind stops at the first. It works on a store table
// directly, so no AdsTable has to be bound for it.
std::vector<std::string> LayoutMismatches(const plans::TableComponent& component, const store::Table& table) {
  std::vector<std::string> found;
  for (const layouts::Column& column : component.layout) {
    std::string message = Mismatch(column, table);
    if (!message.empty()) found.push_back(std::string(component.name) + ": " + message);
  }
  return found;
}

void AdsTable::Bind() {
  const std::vector<store::ColumnInfo>& disk = table_->columns();
  // One entry per disk column, in disk order; column number n is entry n - 1. Disk columns the
  // layout does not name keep a null `column`, which is how BindingOf and FindBinding tell them
  // apart.
  bindings_.assign(disk.size(), Binding{});
  for (const layouts::Column& column : component_.layout) {
    if (std::string message = Mismatch(column, *table_); !message.empty()) Fail(message);
    const int index = table_->FindColumn(column.name);
    const store::ColumnInfo& info = disk[static_cast<std::size_t>(index)];
    Binding& b = bindings_[static_cast<std::size_t>(index)];
    b.column = &column;
    b.parseAs = column.type;
    // A 32-bit layout column over a 16-bit disk column takes only what the disk can hold.
    if (column.type == FieldType::ftInteger && info.type == AdtType::kShortInt) b.parseAs = FieldType::ftSmallint;
    // Text is limited by the smaller of the two widths: a layout size of 30 over a disk length of
    // 20 gives 20. Other types keep the layout's size.
    b.size = column.type == FieldType::ftString ? std::min<int>(column.size, info.length) : column.size;
    // Auto-increment columns can be read, but values given for them are parsed and then dropped.
    b.write = info.type != AdtType::kAutoInc;
    b.type = info.type;
    b.width = info.length;
  }
}

void AdsTable::Close() {
  if (!table_) return;
  // Ownership leaves `table_` before the store closes, so the object is already closed if that
  // throws. A second Close, such as the destructor's, then finds nothing to do instead of failing
  // again.
  std::unique_ptr<store::Table> table = std::move(table_);
  bindings_.clear();
  editing_ = false;
  // Closing here, rather than in the destructor, lets a failed final write or close be reported.
  table->Close();
}

void AdsTable::CheckMemoForAppend() const {
  RequireOpen();
  table_->CheckMemoForAppend();
}

// Does nothing, without an error, on a closed table or one opened shared.
void AdsTable::Flush() {
  if (table_ && Exclusive()) table_->Flush();
}

// Must not return: BindingOf ends in a call to it with no value to give back.
void AdsTable::Fail(const std::string& text) const { throw std::runtime_error(std::string(Name()) + ": " + text); }

void AdsTable::RequireOpen() const {
  if (!table_) Fail("The table is not open");
}

// Looks up a column by its number, counted from 1, and throws for a number outside the table or a
// column the layout does not name. The reference is good only until Close or the next Bind, which
// empty or refill `bindings_`.
const AdsTable::Binding& AdsTable::BindingOf(int number) const {
  RequireOpen();
  if (number >= 1 && static_cast<std::size_t>(number) <= bindings_.size()) {
    const Binding& b = bindings_[static_cast<std::size_t>(number - 1)];
    if (b.column != nullptr) return b;
    Fail("Column " + std::to_string(number) + " is not part of the table's layout");
  }
  Fail("Column " + std::to_string(number) + " is not part of the table's layout (the table has " +
       std::to_string(bindings_.size()) + " columns)");
}

// The same lookup as BindingOf for callers that ask rather than insist: a closed table, a bad
// number or a column outside the layout gives null.
const AdsTable::Binding* AdsTable::FindBinding(int number) const {
  if (!table_ || number < 1 || static_cast<std::size_t>(number) > bindings_.size()) return nullptr;
  const Binding& b = bindings_[static_cast<std::size_t>(number - 1)];
  return b.column != nullptr ? &b : nullptr;
}

store::FieldMoves AdsTable::MovesFrom(AdsTable& source, const store::FieldMoves::Checks& checks) {
  RequireOpen();
  source.RequireOpen();
  return store::FieldMoves(*source.table_, *table_, checks);
}

// The store's mover copies the records and calls back through `each`; `finish` then fills in
// columns of the record being built, using this table's own AssignText. The cuts it causes go back
// to the mover as Record's result.
void AdsTable::CopyRecords(store::FieldMoves& moves, std::uint64_t limit,
                           const std::function<void(const std::vector<int>& refused)>& finish,
                           bool finishOnlyRefused, std::uint64_t& copied) {
  RequireOpen();
  // Each record is built as between Append and Post: AssignText notes its cuts in pendingCuts_.
  class Finish final : public store::FieldMoves::Finish {
   public:
    Finish(AdsTable& table, const std::function<void(const std::vector<int>&)>& finish, bool onlyRefused)
        : store::FieldMoves::Finish(!onlyRefused), table_(table), finish_(finish) {}
    std::size_t Record(const std::vector<int>& refused) override {
      // Lets `finish` read back columns of the record under construction: without it ReadText
      // returns empty text whenever the table stands past its last record.
      table_.editing_ = true;
      table_.pendingCuts_ = 0;
      finish_(refused);
      return table_.pendingCuts_;
    }

   private:
    AdsTable& table_;
    const std::function<void(const std::vector<int>&)>& finish_;
  } each(*this, finish, finishOnlyRefused);
  store::FieldMoves::Progress progress;
  // Runs on success and on failure, so records stored before an error are still counted. `copied`
  // is added to, not set: 1000 on entry with 300 stored gives 1300. The pending cuts are cleared
  // because Record already handed them over; a later Post would count them twice.
  const auto count = [&] {
    copied += progress.stored;
    textsCut_ += progress.cut;
    pendingCuts_ = 0;
  };
  try {
    moves.CopyRecords(limit, each, progress);
  } catch (...) {
    count();
    throw;
  }
  count();
  editing_ = false;
}

void AdsTable::First() {
  RequireOpen();
  table_->First();
}

void AdsTable::Next() {
  RequireOpen();
  table_->Next();
}

// A closed table counts as at its end, so a reading loop stops, whereas First and Next throw.
bool AdsTable::Eof() const { return !table_ || table_->Eof(); }

void AdsTable::Zap() {
  RequireOpen();
  table_->Zap();
}

// Builds one record without posting it. `refused_` is filled by the mover and passed to `finish`,
// which is skipped for a record with no refusals when `finishOnlyRefused` is set. The result adds
// the mover's cuts to those AssignText noted during `finish`.
std::size_t AdsTable::BuildRecord(store::FieldMoves& moves,
                                  const std::function<void(const std::vector<int>& refused)>& finish,
                                  bool finishOnlyRefused) {
  RequireOpen();
  editing_ = true;
  pendingCuts_ = 0;
  const std::size_t cut = moves.Build(refused_);
  if (!finishOnlyRefused || !refused_.empty()) finish(refused_);
  return cut + pendingCuts_;
}

// Work done through this reference bypasses `editing_` and the cut counts, which only this class's
// own methods keep.
store::Table& AdsTable::Stored() const {
  RequireOpen();
  return *table_;
}

// Starts a record that AssignText fills and Post or Cancel ends; cuts left from an abandoned
// record are forgotten here.
void AdsTable::Append() {
  RequireOpen();
  table_->StartNew();
  editing_ = true;
  pendingCuts_ = 0;
}

void AdsTable::Edit() {
  RequireOpen();
  table_->EditFirst();
  editing_ = true;
  pendingCuts_ = 0;
}

void AdsTable::Post() {
  RequireOpen();
  // The state below changes only once the store has accepted the record. If this throws, the edit
  // is still open with its cuts uncounted, and the caller can Cancel.
  table_->Post();
  editing_ = false;
  textsCut_ += pendingCuts_;
  pendingCuts_ = 0;
}

void AdsTable::Cancel() {
  RequireOpen();
  table_->CancelEdit();
  editing_ = false;
  pendingCuts_ = 0;
}

// Goes from store to store without AssignText, so nothing is added to `textsCut_`.
void AdsTable::BulkCopyFrom(AdsTable& source) {
  RequireOpen();
  source.RequireOpen();
  table_->AppendAllFrom(*source.table_);
}

// Gives a column's value as text. `out` is cleared first, so each early return means empty text,
// and a null column reads the same as an empty one. The column number is checked even past the
// last record.
void AdsTable::ReadText(int number, std::string& out) const {
  out.clear();
  const Binding& b = BindingOf(number);
  if (!editing_ && table_->Eof()) return;  // past the last record every column reads as the empty text
  const int col = number - 1;
  if (table_->IsNull(col)) return;
  // Reading follows the layout's type, not `parseAs`: an Integer column over a 16-bit disk column
  // is still formatted as an integer, since narrowing matters only when writing.
  switch (b.column->type) {
    case FieldType::ftString: out.append(table_->GetText(col)); return;
    case FieldType::ftInteger:
    case FieldType::ftSmallint:
    case FieldType::ftAutoInc: FormatInteger(table_->GetInteger(col), out); return;
    case FieldType::ftFloat:
    case FieldType::ftCurrency: FormatFloat(table_->GetDouble(col), out); return;
    case FieldType::ftDate: FormatDate(table_->GetDate(col), out); return;
    case FieldType::ftBoolean: FormatLogical(table_->GetLogical(col), out); return;
    case FieldType::ftBlob: table_->GetBlob(col, out); return;
  }
}

namespace {

// A text column keeps its size's worth of the text; trailing blanks were never part of a value.
bool Cuts(const AdsTable::Binding& b, std::string_view text) {
  // A negative size means no limit, and columns other than text are not cut.
  if (b.parseAs != FieldType::ftString || b.size < 0) return false;
  // With size 2, "AB   " has length 2 and is not cut, while "ABC" has length 3 and is. Text of
  // blanks only has length 0.
  const std::size_t last = text.find_last_not_of(' ');
  const std::size_t length = last == std::string_view::npos ? 0 : last + 1;
  return length > static_cast<std::size_t>(b.size);
}

}  // namespace

// Tries a text through the same parsing as AssignText, but writes nothing and leaves
// `pendingCuts_` alone, so it can be asked outside an edit.
bool AdsTable::CheckText(int number, std::string_view text) const {
  bool cut = false;
  ParseFor(number, text, &cut);
  return cut;
}

FieldValue AdsTable::ParseFor(int number, std::string_view text, bool* cut) const {
  const Binding& b = BindingOf(number);
  FieldValue value = ParseText(b.parseAs, b.size, b.column->name, text);
  if (cut != nullptr) *cut = Cuts(b, text);
  // Changed only after parsing, so a text for an auto-increment column is still checked before it
  // is marked as not to be stored.
  if (!b.write) value.kind = FieldValue::kIgnored;
  return value;
}

// Parses the text for the column and stores it in the current record. Cuts are only noted here;
// Post moves them into `textsCut_` and Cancel drops them, so the total covers stored records.
void AdsTable::AssignText(int number, std::string_view text) {
  const Binding& b = BindingOf(number);
  const FieldValue v = ParseText(b.parseAs, b.size, b.column->name, text);
  if (Cuts(b, text)) ++pendingCuts_;
  // Comes after the parsing on purpose: a column that is not written still has its text checked.
  if (!b.write) return;
  const int col = number - 1;
  switch (v.kind) {
    case FieldValue::kNull: table_->SetNull(col); return;
    case FieldValue::kText: table_->SetText(col, v.text); return;
    case FieldValue::kInteger: table_->SetInteger(col, v.integer); return;
    case FieldValue::kDouble: table_->SetDouble(col, v.number); return;
    case FieldValue::kDate: table_->SetDate(col, v.julianDay); return;
    case FieldValue::kLogical: table_->SetLogical(col, v.logical); return;
    case FieldValue::kBlob: table_->SetBlob(col, v.text); return;
    case FieldValue::kIgnored: return;
  }
}

void AdsTable::AssignLogical(int number, bool value) {
  const Binding& b = BindingOf(number);
  if (b.column->type != FieldType::ftBoolean) {
    // Only logical columns take a logical value as it is; any other column takes its text form.
    AssignText(number, LogicalText(value));
    return;
  }
  table_->SetLogical(number - 1, value);
}

// Zero for a closed table, where FilePath and RecordLength throw.
std::uint64_t AdsTable::RecordCount() const { return table_ ? table_->LiveRecordCount() : 0; }

const std::filesystem::path& AdsTable::FilePath() const {
  if (!table_) Fail("The table is not open");
  return table_->path();
}

std::uint64_t AdsTable::RecordLength() const {
  if (!table_) Fail("The table is not open");
  std::uint64_t length = 0;
  // The furthest end of any column, whatever their order: one at offset 45 with length 10 ends at
  // 55. A table without columns gives 0.
  for (const store::ColumnInfo& c : table_->columns()) length = std::max<std::uint64_t>(length, c.offset + c.length);
  return length;
}

// A closed table gives an empty list rather than an error.
std::vector<std::string> AdsTable::MovedIndexFiles() const {
  std::vector<std::string> files;
  if (table_) {
    for (const auto& path : table_->MovedIndexFiles()) files.push_back(store::Utf8(path));
  }
  return files;
}

}  // namespace shell

namespace shell {

// From here on the calls pass straight to the store and throw when the table is closed.
store::Table::Footprint AdsTable::Files() const {
  RequireOpen();
  return table_->Files();
}

std::vector<std::filesystem::path> AdsTable::IndexFiles() const {
  RequireOpen();
  return table_->IndexFiles();
}

std::vector<store::Table::HeldFile> AdsTable::Held() const {
  RequireOpen();
  return table_->Held();
}

std::size_t AdsTable::BlobColumnCount() const {
  RequireOpen();
  return table_->BlobColumnCount();
}

store::Table::Blobs AdsTable::BlobsCarried() const {
  RequireOpen();
  return table_->BlobsCarried();
}

// Needs the open table, as PutIndexFilesBack does, so both must come before Close.
void AdsTable::MoveIndexFilesAside() {
  RequireOpen();
  table_->MoveIndexFilesAside();
}

std::vector<std::filesystem::path> AdsTable::PutIndexFilesBack() {
  RequireOpen();
  return table_->PutIndexFilesBack();
}

}  // namespace shell
