#pragma once
// The table store: ADT table files (*.ADT) with their memo files (*.ADM), as the legacy engine writes them.
// The byte layout lives in table_format.h and memo_format.h; this header is the contract the shell uses.
//
// Opening:
//   Table::Open(folder, name, mode, label) finds `name` in `folder` without regard to case, opens it
//   kShared (read-only, shared OS lock) or kExclusive (read-write, exclusive OS lock; refused when another
//   process holds the file), validates header and column descriptors against the file size, and stands on
//   the first live record in natural order. `label` is put in front of every failure message as
//   "<label>: " (the shell passes the table component's name).
// Reading: First / Next / Eof walk the live records; deleted slots are skipped. Field getters read the
//   current record; every getter REQUIRES !Eof() and a column index in range.
// Writing (kExclusive only): StartNew() or EditFirst() fills the record buffer, Set*() change it, Post()
//   appends it or rewrites the edited record. A table opened kShared may build a new record (StartNew,
//   Set*, RecordBufferBytes, CancelEdit) to set beside a stored one, and never store it. An AutoInc column of an appended record gets the header's
//   next value, which then advances. The record count in the header is advanced only after the record's
//   bytes are written, so a table never claims records that are not on disk.
// Every failure is a StoreError; its message never exceeds kMaxMessage characters.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Type codes as stored in a column descriptor.
enum class AdtType : std::uint16_t {
  kLogical = 1,
  kDate = 3,
  kCharacter = 4,
  kMemo = 5,
  kBinary = 6,
  kImage = 7,
  kDouble = 10,
  kInteger = 11,
  kShortInt = 12,
  kTime = 13,
  kTimeStamp = 14,
  kAutoInc = 15,
  kCurDouble = 17,
  kMoney = 18,
  kCICharacter = 20,
};

// The kinds of value a column type holds. Types of one family hold the same kind of value in another width
// or encoding: the store copies values within a family, the shell binds a layout type to a family, and
// everything that asks "is this a text / a blob / a number" asks here.
enum class TypeFamily { kText, kWhole, kFloating, kDate, kLogical, kBlob, kTime, kTimeStamp, kUnknown };
// kUnknown for a code outside AdtType.
TypeFamily FamilyOf(AdtType type);

inline constexpr std::size_t kMaxMessage = 600;

class StoreError : public std::runtime_error {
 public:
  enum class Kind { kNotFound, kInUse, kDamaged, kUnsupported, kIO, kUsage };
  StoreError(Kind kind, const std::string& message);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// A column as the file describes it.
struct ColumnInfo {
  std::string name;
  AdtType type;
  std::uint32_t offset;   // inside the record, after the 5-byte record prefix is counted
  std::uint16_t length;   // bytes in the record
  std::uint16_t decimals;
};

// A column to create.
struct ColumnSpec {
  std::string name;
  AdtType type;
  std::uint16_t length = 0;  // characters for text; ignored for fixed-width types
  std::uint16_t decimals = 0;
};

enum class OpenMode { kShared, kExclusive };

// The I/O seam: the programs reach the disk only through these, so tests can run in memory and inject
// failures (a disk that fills up). Every call is the implementation's to give: the system's own
// (posix_file_system.cpp, win32_file_system.cpp), one that forwards to another (forwarding_file_system.h)
// for test doubles, or one in memory (testing/mem_fs.h).
class File {
 public:
  virtual ~File() = default;
  virtual std::uint64_t Size() = 0;
  // Reads exactly out.size() bytes at offset; throws StoreError(kIO) on failure or short read.
  virtual void ReadAt(std::uint64_t offset, std::span<std::byte> out) = 0;
  // Writes all of data at offset; throws StoreError(kIO) with the OS reason on failure.
  virtual void WriteAt(std::uint64_t offset, std::span<const std::byte> data) = 0;
  virtual void Truncate(std::uint64_t size) = 0;
  // Returns once every byte written and the file's size are on the device (fdatasync, FlushFileBuffers);
  // throws StoreError(kIO) with the OS reason, as a failed write does. A write is final only after this.
  virtual void Sync() = 0;
  // Closes the file and releases its lock; throws StoreError(kIO) with the OS reason when the system
  // reports a failure (a file system may report a failed write only here). The file takes no call after
  // it, failed or not. The destructor closes a file not closed, and can only drop a failure.
  virtual void Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file; kExclusive takes an exclusive lock, kShared a shared one (read-only).
  // A path that names anything else (pipe, device, folder) is refused with kUnsupported, without waiting.
  virtual std::unique_ptr<File> Open(const std::filesystem::path& path, OpenMode mode) = 0;
  virtual std::unique_ptr<File> Create(const std::filesystem::path& path) = 0;
  // Names of the entries of `folder`; throws StoreError(kNotFound) when the folder does not exist.
  virtual std::vector<std::string> ListFolder(const std::filesystem::path& folder) = 0;
  // Renames `from` to `to`, replacing `to`, and returns once the change is on the device (the folder
  // flushed on Linux, a write-through move on Windows); throws StoreError(kIO) with the OS reason.
  virtual void Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Bytes this process may still write on the file system that holds `folder`; nullopt when the system
  // cannot tell (the run then goes on without the estimate).
  virtual std::optional<std::uint64_t> FreeSpace(const std::filesystem::path& folder) = 0;
  // The unit the file system holding `folder` hands out room in: every file takes a whole number of them.
  // Where the system cannot tell, 4096 bytes, the block or cluster most file systems use.
  virtual std::uint64_t AllocationUnit(const std::filesystem::path& folder) = 0;
  // Whether two paths name one file (a folder given twice, a link); false when either cannot be found.
  virtual bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
  // Creates a folder; false when something of that name exists already (nothing is changed then).
  virtual bool CreateFolder(const std::filesystem::path& folder) = 0;
  // Removes an empty folder; throws StoreError(kIO) with the OS reason.
  virtual void RemoveFolder(const std::filesystem::path& folder) = 0;
  // Makes the folder's entries (files created, renamed or removed in it) survive a loss of power.
  virtual void SyncFolder(const std::filesystem::path& folder) = 0;

  // Writing a whole small file all or nothing (settings): its new content goes to a new file beside it,
  // which then replaces it.
  struct NewFile {
    std::filesystem::path path;
    std::unique_ptr<File> file;  // empty, open for writing
  };
  // Creates a new file beside `file` (same folder) with `file`'s permissions when it exists: mode and
  // owner on Linux, access rules (DACL) and owner on Windows. nullopt when the folder does not let this
  // user create a file, or when the new file cannot take `file`'s owner or access rules: only writing
  // `file` in place is left then. Throws StoreError for any other failure.
  virtual std::optional<NewFile> CreateBeside(const std::filesystem::path& file) = 0;
  // Puts `replacement` (closed) in the place of `file` in one step (a rename that replaces) and returns
  // once the change is on the device; `file` may be missing. No other name is touched (no backup). Throws
  // StoreError(kIO); `file` is then unchanged.
  virtual void Replace(const std::filesystem::path& replacement, const std::filesystem::path& file) = 0;
  // The file a symbolic link leads to, through a chain of them (a relative link read from the link's
  // folder): what a rename must replace for the link to stay. `file` itself when it is no link or does
  // not exist. Throws StoreError(kIO) for a link that cannot be read, or a loop.
  virtual std::filesystem::path LinkTarget(const std::filesystem::path& file) = 0;
  // How many names (hard links) the file has; 1 when it does not exist or the system cannot tell.
  virtual std::uint64_t LinkCount(const std::filesystem::path& file) = 0;
  // Removes a file; throws StoreError(kIO), though not for a file that does not exist.
  virtual void Remove(const std::filesystem::path& file) = 0;
  // What a change would meet, found without making it (the dry run changes nothing, not even for a moment;
  // the run asks before its first change). Each gives the refusal's text, or nullopt when nothing stands
  // in the way as far as the system tells.
  // Renaming `from` to `to` in one folder, replacing `to`: the folder's permissions and sticky bit against
  // this process's identity and the owners, and the immutable and append-only flags of both files and the
  // folder (Linux); an open of each file asking for delete access, closed at once (Windows).
  virtual std::optional<std::string> WhyNotRenamable(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Creating files and folders in `folder`: permissions, a read-only file system, an immutable folder.
  virtual std::optional<std::string> WhyNoNewEntries(const std::filesystem::path& folder) = 0;
  // What the system lets this process create on the file system holding `folder`: the largest file it may
  // write (ulimit -f), and how many more files and folders fit (free inodes); nullopt for no limit.
  struct Limits {
    std::optional<std::uint64_t> fileBytes = std::nullopt;
    std::optional<std::uint64_t> freeEntries = std::nullopt;
  };
  virtual Limits LimitsFor(const std::filesystem::path& folder) = 0;

  // Links and identities: a restore writes only the files of the one folder its copy was made of, never
  // through a link standing where a file was.
  enum class EntryKind { kMissing, kRegular, kLink, kOther };
  // What the name `path` itself stands for, never followed: kLink for a symbolic link, a junction or any
  // other reparse point, whatever it leads to (links in the folders above it are followed). Throws
  // StoreError(kIO) when the system cannot tell.
  virtual EntryKind KindOf(const std::filesystem::path& path) = 0;
  // Opens as Open does, but refuses with kUnsupported a `path` whose own name is a link, without opening
  // what it leads to (O_NOFOLLOW; on Windows the reparse point itself is opened, then refused).
  virtual std::unique_ptr<File> OpenUnlinked(const std::filesystem::path& path, OpenMode mode) = 0;
  // What tells the file or folder `path` leads to from any other on the system while it exists: device
  // and inode, on Windows the volume's serial number and the file id; nullopt when the system cannot tell.
  virtual std::optional<std::string> IdentityOf(const std::filesystem::path& path) = 0;
  // Replace, for a `file` that `held` holds open; the hold ends here. On Linux it ends after the rename, so
  // no other program reaches the old file meanwhile; on Windows, where a file held open cannot be replaced,
  // just before it (a program that opens the file in between makes the replacement fail, `file` unchanged).
  virtual void ReplaceHeld(const std::filesystem::path& replacement, const std::filesystem::path& file,
                           std::unique_ptr<File> held) = 0;

  // The real file system of the system the program runs on: POSIX or Win32. Only the program entry and
  // tests and tools ask for it; everything else is handed the file system it works on.
  static FileSystem& System();
};

class Table {
 public:
  // Throws StoreError: kNotFound (no such file, or two files differing only in case), kInUse (locked by
  // another process), kDamaged (not an ADT table, bad header or descriptor), kIO.
  static std::unique_ptr<Table> Open(const std::filesystem::path& folder, std::string_view name, OpenMode mode,
                                     std::string_view label, FileSystem& fs);
  // Creates `file` (and its memo file when a blob column is present) holding no records. Replaces nothing:
  // fails when the file exists.
  static void Create(const std::filesystem::path& file, std::span<const ColumnSpec> columns, FileSystem& fs);

  // Writes records still waiting, if any, and closes the files; never throws. Call Close() first: a
  // failure here can only be reported on the standard error stream.
  virtual ~Table();
  // Makes every posted record final (Flush) and closes the table's files, every one of them even when one
  // fails; the first failure is raised. A failure to close a file the table wrote is a failed write; one
  // of a file only read is dropped, as it cannot cost any data. The table takes no call after it but
  // its destruction.
  void Close();

  const std::filesystem::path& path() const;
  const std::vector<ColumnInfo>& columns() const;
  // Index of a column by name without regard to case, or -1.
  int FindColumn(std::string_view name) const;
  // Live records in the table (slots minus deleted ones).
  std::uint64_t LiveRecordCount() const;

  // Cursor over live records in natural order.
  void First();
  void Next();
  bool Eof() const;

  // Field values of the current record (or of the record buffer while editing). `col` is a 0-based index.
  bool IsNull(int col) const;
  std::string_view GetText(int col) const;     // Character/CICharacter: raw bytes, trailing blanks and NULs removed
  std::int64_t GetInteger(int col) const;      // Integer, ShortInt, AutoInc
  double GetDouble(int col) const;             // Double, CurDouble, Money (scaled back)
  std::int32_t GetDate(int col) const;         // Julian Day Number
  bool GetLogical(int col) const;
  std::int32_t GetTime(int col) const;         // milliseconds since midnight
  // A TimeStamp column answers GetDate (its Julian Day) and GetTime (its milliseconds).
  // Blob content through the memo file; appends to `out` after clearing it.
  void GetBlob(int col, std::string& out) const;

  // Record buffer (kExclusive only, but for StartNew and what follows it short of Post: see above).
  void StartNew();   // every column NULL
  void EditFirst();  // the first live record; StartNew() when there is none
  void SetNull(int col);
  void SetText(int col, std::string_view text);  // cut to the column's length, padded with blanks;
                                                 // a text of blanks only stores NULL
  void SetInteger(int col, std::int64_t value);  // REQUIRES value fits the column's type
  void SetDouble(int col, double value);
  void SetDate(int col, std::int32_t julianDay);
  void SetLogical(int col, bool value);
  void SetTime(int col, std::int32_t milliseconds);
  void SetTimeStamp(int col, std::int32_t julianDay, std::int32_t milliseconds);
  void SetBlob(int col, std::string_view content);  // empty content stores NULL
  void Post();
  void CancelEdit();  // drops the record buffer; nothing is stored

  // The record buffer's bytes (5-byte prefix included; fields at ColumnInfo::offset), for tools and tests
  // that write bytes no setter writes. The NULL patterns are in field_codec.h. Fields move between the
  // records of two tables through FieldMoves (field_moves.h).
  std::span<std::byte> RecordBufferBytes();  // REQUIRES StartNew or EditFirst before

  // Removes every record (kExclusive only).
  void Zap();
  // Appends a copy of every live record of `source`: raw bytes when both layouts are byte-identical,
  // column by column by name otherwise. Blobs are copied into this table's memo file.
  void AppendAllFrom(Table& source);
  // Whether AppendAllFrom copies the records of `source` whole, as bytes (the two layouts are one).
  bool TakesRecordsWhole(const Table& source) const;
  // The current record's bytes as on disk (5-byte prefix included), for comparing records whole.
  std::span<const std::byte> RecordBytes() const;
  // The bytes AppendAllFrom gives a record it copies whole, as the table's `number`-th record since it
  // was emptied: the prefix a writer gives a live record, every autoincrement column numbered `number`.
  // Blob pointers stay as `record` has them: they lead into another memo file (compare the contents).
  void WholeCopyOf(std::span<const std::byte> record, std::uint32_t number, std::vector<std::byte>& out) const;
  // Makes every posted record final: writes the waiting blobs, records and header, then has the memo file
  // and the table file flushed to the device (File::Sync). After it returns, what the table holds survives
  // the end of the process and a loss of power. Does nothing for a table opened kShared.
  void Flush();

  // A memo file that is kept, not emptied, takes new blobs at its end: raises StoreError(kDamaged), naming
  // the table, when its header's next free block or the blob of any live record lies past the end of the
  // file (a file cut short), where a new blob would overwrite what a record claims. Every append to such
  // a memo file runs this check first; a table without blob columns passes.
  void CheckMemoForAppend() const;

  // Index files moved aside (to their stale names, disk_names.h) before this table's records first changed.
  const std::vector<std::filesystem::path>& MovedIndexFiles() const;
  // The index files a first change of the records would move aside, found as that move finds them.
  std::vector<std::filesystem::path> IndexFiles() const;
  // Moves the index files aside now, as the first change of the records would (once: later calls and
  // the first change then do nothing). On a failure, the files moved so far stay in MovedIndexFiles.
  void MoveIndexFilesAside();
  // While the records have not changed since: moves each index file moved aside back to its place and
  // gives their paths; once they have changed, nothing (the index no longer fits them). A failure to move
  // one back is raised; those not yet moved back stay in MovedIndexFiles.
  std::vector<std::filesystem::path> PutIndexFilesBack();

  // What the table's files hold now, for estimates of the room a run needs.
  struct Footprint {
    std::uint64_t tableBytes = 0;   // the table file
    std::uint64_t recordBytes = 0;  // of it, the record slots (what emptying the table gives back)
    std::optional<std::filesystem::path> memo;  // the memo file opened with the table
    std::uint64_t memoBytes = 0;    // the memo file
    std::uint64_t blobBytes = 0;    // of it, the blocks past the header region (what emptying gives back)
    std::uint32_t memoBlockSize = 0;
  };
  Footprint Files() const;
  // The counters the store keeps in the headers, as the files hold them now (0 for a memo file the table
  // does not have), for a proof of what a run left.
  struct Counters {
    std::uint32_t recordCount = 0;        // record slots, deleted ones included
    std::uint32_t nextAutoInc = 0;        // 0 in a table without an autoincrement column
    std::uint32_t memoNextFreeBlock = 0;
  };
  Counters HeaderCounters() const;
  // The files the open table holds, with their handles, for reading them whole while the table is held
  // (on Windows no other handle may read a table opened exclusively): the table file, then its memo file.
  struct HeldFile {
    std::filesystem::path path;
    File* file;
  };
  std::vector<HeldFile> Held() const;
  // Blob columns of the table.
  std::size_t BlobColumnCount() const;
  // The blobs the live records carry, each counted for every record that points at it (a copy of the
  // records writes each anew): how many, and their bytes. Reads the record slots; nothing for a table
  // without blob columns.
  struct Blobs {
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
  };
  Blobs BlobsCarried() const;

  struct Impl;

 private:
  friend class FieldMoves;
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Julian Day Number <-> calendar date (proleptic Gregorian), shared by the text rules and the tools.
std::int32_t JulianDay(int year, int month, int day);
// Name of a type code as the engine calls it ("Character", "Integer", ...).
std::string_view TypeName(AdtType type);
void CivilFromJulianDay(std::int32_t jdn, int& year, int& month, int& day);

}  // namespace store
