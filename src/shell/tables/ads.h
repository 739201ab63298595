#pragma once
// The table store interface the run, the dry run and --verify use: connections to a folder and table components
// bound to a layout, with fields addressed by their column number on disk.
//
// AdsConnection: a folder (ConnectPath) and a connected state. Connecting to a folder that does not exist
//   succeeds; the failure comes when a table opens. Disconnect() closes every table of the connection.
// AdsTable: one table component of a plan. Open() finds the file in the connection's folder (case-
//   insensitive), opens it shared (source) or exclusive (destination), and binds each layout column by name
//   without regard to case ("Field '%s' not found", "Type mismatch for field '%s', expecting: %s actual: %s").
//   Opening an open table does nothing. Column numbers are positions among all columns on disk, from 1;
//   asking for a number that no layout column holds fails when it is asked.
//   Opening a table of a connection that is not connected connects it first.
// Every failure of a table is a std::runtime_error (store::StoreError from the store) whose message starts
// with the component's name, a colon and a blank; a value that a column refuses fails with the text rules'
// message instead, which names the field. The connection's two refusals carry no name.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plans/plan.h"
#include "shell/tables/field_text.h"
#include "store/field_moves.h"
#include "store/table.h"

namespace shell {

class AdsTable;

class AdsConnection {
 public:
  // The tables' files are reached through `files`.
  AdsConnection(std::string name, store::FileSystem& files) : name_(std::move(name)), files_(&files) {}
  const std::string& name() const { return name_; }
  const std::string& ConnectPath() const { return path_; }
  // Refused with "The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE" while connected.
  void SetConnectPath(std::string path);
  // Refused with "Must specify connection string before getting a server connection." for an empty path.
  void Connect();
  void Disconnect();  // closes every table of the connection
  bool IsConnected() const { return connected_; }

 private:
  friend class AdsTable;
  std::string name_;
  std::string path_;
  store::FileSystem* files_;
  bool connected_ = false;
  std::vector<AdsTable*> tables_;
};

class AdsTable {
 public:
  AdsTable(const plans::TableComponent& component, AdsConnection& connection);
  ~AdsTable();
  AdsTable(const AdsTable&) = delete;
  AdsTable& operator=(const AdsTable&) = delete;

  const plans::TableComponent& component() const { return component_; }
  std::string_view Name() const { return component_.name; }
  bool Exclusive() const { return component_.side == plans::Side::kDestination; }
  bool Active() const { return table_ != nullptr; }

  void Open();
  // Makes a destination's stored records final (on the device) and closes the table's files; a failure to
  // do either is raised, never dropped.
  void Close();
  // For a destination whose memo file the run keeps (a single-record update): raises the store's damage
  // failure, with the component's name, when a new blob could land on bytes a record's blob claims
  // (store::Table::CheckMemoForAppend). Storing the record runs the same check. REQUIRES: the table is open.
  void CheckMemoForAppend() const;
  // A destination's stored records made final while the table stays open and held: written, counted in
  // the header and flushed to the device. Nothing to do for a source table.
  void Flush();

  void First();
  void Next();
  bool Eof() const;

  void Zap();
  void Append();  // start a new record: every column without a value
  void Edit();    // edit the first record; on an empty table a new record is started instead
  void Post();
  void Cancel();  // drops the record being built; nothing is stored
  void BulkCopyFrom(AdsTable& source);  // appends every record of source

  // Value transfer by column number (from 1), by the per-type text rules (field_text.h).
  // ReadText clears `out` first. Reads of a table past its last record give the empty text.
  void ReadText(int number, std::string& out) const;
  void AssignText(int number, std::string_view text);
  void AssignLogical(int number, bool value);
  // The text rules of AssignText without storing anything: throws the failure AssignText would raise,
  // and tells whether the column would keep less of the text than it was given (a text cut to fit).
  bool CheckText(int number, std::string_view text) const;
  // What the column stores of `text` by the text rules, without storing it (throws as AssignText would);
  // `cut`, when given, tells whether a text column keeps less of the text than it was given.
  FieldValue ParseFor(int number, std::string_view text, bool* cut = nullptr) const;
  // Texts cut to fit a column in the records this table stored so far: AssignText notes its own, and
  // Post (or CopyRecords, with the byte moves' own) counts what the record it stores was noted with (a
  // record dropped or never stored counts nothing).
  std::uint64_t TextsCut() const { return textsCut_; }

  // Live records the table holds now (for run summaries; on disk after Flush).
  std::uint64_t RecordCount() const;
  // Index files the store moved aside.
  std::vector<std::string> MovedIndexFiles() const;
  // The open table's file, and the bytes one of its records takes (for estimates of what a run writes).
  // REQUIRES: the table is open.
  const std::filesystem::path& FilePath() const;
  std::uint64_t RecordLength() const;
  // What the table's files hold now, and the index files a first change would move aside (store::Table).
  store::Table::Footprint Files() const;
  std::vector<std::filesystem::path> IndexFiles() const;
  // The index files moved aside now, before the records change; and back again while they have not
  // changed since (store::Table).
  void MoveIndexFilesAside();
  std::vector<std::filesystem::path> PutIndexFilesBack();
  std::size_t BlobColumnCount() const;
  store::Table::Blobs BlobsCarried() const;
  std::vector<store::Table::HeldFile> Held() const;
  // Fails as reading or assigning column `number` would when no layout column holds it.
  void RequireColumn(int number) const { BindingOf(number); }

  // What a column number stands for, worked out once when the table opens.
  struct Binding {
    const layouts::Column* column = nullptr;  // the layout column at this disk position, or none
    layouts::FieldType parseAs = layouts::FieldType::ftString;  // the layout type, narrowed to the disk's range
    int size = 0;         // text columns: the layout size, never more than the disk width
    bool write = true;    // false for an autoincrement column on disk: the store numbers it
    store::AdtType type{};     // the column on disk
    std::uint16_t width = 0;
  };
  // The binding of an open table's column number, or nullptr when no layout column holds it.
  const Binding* FindBinding(int number) const;
  // Columns on disk of the open table (the column numbers go from 1 to it).
  int ColumnCount() const { return static_cast<int>(bindings_.size()); }

  // Byte moves from the current record of `source` into this table's record buffer (store/field_moves.h).
  // REQUIRES: both tables open, and open while the moves are used.
  store::FieldMoves MovesFrom(AdsTable& source, const store::FieldMoves::Checks& checks);
  // Copies records through `moves` (made by MovesFrom), from the source's current record on, at most
  // `limit`: for each, what Append, the moves, `finish` (assigning what the moves left, through AssignText
  // and the like) and Post would do, then the source's Next. `copied` grows by one per record stored, also
  // when something throws; texts cut count as Post counts them. With `finishOnlyRefused`, `finish` is
  // called only for a record in which the moves refused a value.
  void CopyRecords(store::FieldMoves& moves, std::uint64_t limit,
                   const std::function<void(const std::vector<int>& refused)>& finish, bool finishOnlyRefused,
                   std::uint64_t& copied);
  // What CopyRecords builds of the source's current record before storing it, left in the record buffer
  // and not stored (Cancel drops it; a table open for reading builds one too): the moves, then `finish` as
  // CopyRecords calls it. Returns the texts cut to fit in it. Throws as `finish` does.
  std::size_t BuildRecord(store::FieldMoves& moves, const std::function<void(const std::vector<int>& refused)>& finish,
                          bool finishOnlyRefused);
  // Texts cut to fit in the record being built (Append or Edit to Post).
  std::uint64_t CutsInRecord() const { return pendingCuts_; }
  // The open table as the store holds it, for --verify, which sets the bytes of the records it builds
  // beside the stored ones. REQUIRES: the table is open.
  store::Table& Stored() const;

 private:
  const plans::TableComponent& component_;
  AdsConnection& connection_;
  const Binding& BindingOf(int number) const;
  void Bind();
  void RequireOpen() const;
  // Throws `text` with the component's name in front, as every failure of a table reads.
  [[noreturn]] void Fail(const std::string& text) const;

  std::unique_ptr<store::Table> table_;
  std::vector<Binding> bindings_;  // by disk column number - 1
  bool editing_ = false;           // a record buffer is being built (Append/Edit until Post)
  std::uint64_t textsCut_ = 0;
  std::uint64_t pendingCuts_ = 0;  // in the record being built
  std::vector<int> refused_;       // BuildRecord's, per record
};

// Every way the table on disk departs from the component's layout, each as the message opening it would
// fail with ("<name>: Field '%s' not found", "<name>: Type mismatch ..."), in layout order. Opening fails
// with the first of them.
std::vector<std::string> LayoutMismatches(const plans::TableComponent& component, const store::Table& table);

// The open table of a plan's component.
using OpenTableOf = std::function<const AdsTable&(const plans::TableComponent&)>;

}  // namespace shell
