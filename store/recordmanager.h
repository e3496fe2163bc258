#pragma once
// The keyed record manager: fixed-length records in a file, ordered by
// several keys made of segments of the record, reached through one routine
// with the classic operation codes and status numbers. The records, one
// collated key column per key and the file definition sent to Create are
// kept by a back end (common/recordstore.h; the embedded one keeps each
// file in one SQLite database); nothing about any particular file is built
// into this layer.
//
// Several processes (stations) may share one file. Update and Delete act on
// the handle's current record and return kConflict when another handle
// changed or deleted that record since this handle read it.
//
// Open refuses with status 30 a file that is not one of ours, and one whose
// schema holds anything Create did not make (a trigger, a view, another
// table or index, a changed index): nothing stored in a shared file runs
// inside this station's calls. Stat's record count is kept in the file, in
// step with every committed insert and delete, so it costs no scan.
//
// Reads run inside a read snapshot that is held from one call to the next,
// which keeps stepping through a key fast. The program ends the snapshot
// (EndReadSnapshot) whenever it waits for a key; writes end it themselves,
// so a write always meets the newest state of the file.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace store {
class Backend;
}  // namespace store

namespace rm {

// Operation codes.
enum Op : int {
  kOpen = 0,
  kClose = 1,
  kInsert = 2,
  kUpdate = 3,
  kDelete = 4,
  kGetEqual = 5,
  kGetNext = 6,
  kGetPrevious = 7,
  kGetGreater = 8,
  kGetGreaterOrEqual = 9,
  kGetLess = 10,
  kGetLessOrEqual = 11,
  kGetFirst = 12,
  kGetLast = 13,
  kCreate = 14,
  kStat = 15,
  kBeginTransaction = 19,
  kEndTransaction = 20,
  kAbortTransaction = 21,
  kGetPosition = 22,
  kGetDirect = 23,
  kStepDirect = 24,
  kReset = 28,
};

// Status numbers.
enum Status : int {
  kOk = 0,
  kBadOperation = 1,
  kIoError = 2,
  kNotOpen = 3,
  kKeyNotFound = 4,
  kDuplicateKey = 5,
  kBadKeyNumber = 6,
  kDifferentKeyNumber = 7,
  kBadPositioning = 8,
  kEndOfFile = 9,
  kKeyNotModifiable = 10,
  kBadFileName = 11,
  kFileNotFound = 12,
  kDiskFull = 18,
  kNotLoaded = 20,
  kKeyBufferShort = 21,
  kDataBufferShort = 22,
  kBadPageSize = 24,
  kCreateIoError = 25,
  kBadKeyCount = 26,
  kBadKeyPosition = 27,
  kBadRecordLength = 28,
  kBadKeyLength = 29,
  kNotRecordFile = 30,
  kTransactionActive = 37,
  kNoTransaction = 39,
  kBadRecordAddress = 43,
  kAccessDenied = 46,
  kFileExists = 59,
  kConflict = 80,
  kFileInUse = 85,
};

// Key flags.
inline constexpr uint16_t kDuplicates = 1;
inline constexpr uint16_t kModifiable = 2;
inline constexpr uint16_t kSegmented = 16;
inline constexpr uint16_t kAltCollating = 32;

// Open modes passed in the key number of Open.
inline constexpr int kOpenNormal = 0;
inline constexpr int kOpenReadOnly = -2;

// Create modes passed in the key number of Create: kCreateReplacing (or
// any number but kCreateIfMissing) makes the file over any file of that
// name; kCreateIfMissing makes it only when no record file is there and
// answers kFileExists otherwise. Either way
// the file appears at its path whole: no station ever opens one half made.
inline constexpr int kCreateReplacing = 0;
inline constexpr int kCreateIfMissing = -1;

}  // namespace rm

struct KeySegment {
  uint16_t position = 1;  // 1-based byte position in the record
  uint16_t length = 0;
  uint16_t flags = 0;
};

struct KeySpec {
  std::vector<KeySegment> segments;
  uint16_t Flags() const { return segments.empty() ? 0 : segments.front().flags; }
  int Length() const;
  bool AllowsDuplicates() const { return Flags() & rm::kDuplicates; }
  bool Modifiable() const { return Flags() & rm::kModifiable; }
};

// The definition of a file as Create receives it: little-endian 16-bit
// words (record length, page size, key count, five zero words, then eight
// words per key segment: position, length, flags, five zero words), then,
// when a segment uses the alternate collating sequence, the byte ACh, an
// 8-character name and a 256-byte table.
struct FileSpec {
  uint16_t record_length = 0;
  uint16_t page_size = 0;
  std::vector<KeySpec> keys;
  std::string collating_name;            // empty when there is none
  std::array<uint8_t, 256> collating{};  // byte b sorts as collating[b]

  // The create buffer for this definition.
  std::string ToCreateBuffer() const;
  // Parses a create buffer; nullopt with `status` set to the record
  // manager's status for a malformed one.
  static std::optional<FileSpec> Parse(std::string_view buffer, int* status);
  int SegmentCount() const;
};

// A handle on one open file, with its cursor; one per open file, made empty
// and filled by Open.
class PositionBlock {
 public:
  bool IsOpen() const { return handle_ != 0; }

 private:
  friend class RecordManager;
  int handle_ = 0;
};

class RecordManager {
 public:
  struct Options {
    std::string journal_mode = "wal";  // "wal", or "rollback" for network drives
    int busy_timeout_ms = 10000;
    // Empty: every file is an SQLite database at its path. Otherwise a
    // PostgreSQL connection string (libpq keyword=value or a URI) naming
    // the database that holds every file, each by its path.
    std::string database;
  };

  RecordManager();
  explicit RecordManager(Options options);
  virtual ~RecordManager();
  RecordManager(const RecordManager&) = delete;
  RecordManager& operator=(const RecordManager&) = delete;

  // One record-manager call. `data` is the data buffer and `length` its
  // length in and the length returned out; `key` the key buffer; for Open
  // and Create the key buffer is the path followed by NUL, and the key
  // number is the open mode of Open and the create mode of Create. Returns the status. Reads copy
  // the record into `data` (resized to at least the record length) and its key into the front of
  // `key`; a failed call leaves both as they were. Virtual so that tests can put a record manager
  // that fails on purpose in its place.
  virtual int Call(int op, PositionBlock& block, std::string& data, uint16_t& length,
                   std::string& key, int key_number);

  // Ends the read snapshot of every open file: the next read sees what
  // other stations have written meanwhile.
  void EndReadSnapshot();

  // True when the files live on a database server (Options::database),
  // false for SQLite files at their paths.
  bool OnServer() const { return !options_.database.empty(); }

  // A station waiting to write a file that another is writing tries again
  // every few milliseconds until its busy timeout. This pause, a little
  // longer than that interval, gives the waiting stations their turn: a
  // long run of write transactions (a load's batches) makes it between two
  // of them, so that the others' writes are not refused meanwhile.
  static void PauseForWaitingStations();

  // The definition of an open file, or nullptr.
  const FileSpec* Definition(const PositionBlock& block) const;

  // The current record of an open file as the read that found it left it:
  // its place, its version, the key it was read by and its bytes. A run
  // that reads many records first and writes them later (a batch of a
  // global change) keeps each one's and makes it current again just
  // before its write, without reading it again: an Update or Delete then
  // still meets a change another handle made meanwhile (status 80).
  struct CurrentRecord {
    int64_t pos = 0;
    int64_t version = 0;
    int key_number = 0;
    std::string record;
  };
  // False when the block has no current record.
  bool TakeCurrent(const PositionBlock& block, CurrentRecord* out) const;
  // kNotOpen for a closed block, kBadKeyNumber for a key it does not have.
  int MakeCurrent(const PositionBlock& block, const CurrentRecord& current);

  // The storage's own words about the last failure it met, for a program
  // to show beside the status (a database server's message when the
  // server cannot be reached or refused a call); empty when it has none.
  std::string StoreMessage() const;

  // Removes a record file with its journal files (-wal, -shm, -journal).
  // kOk when it is gone, also when it was never there; kFileInUse when a
  // handle here or another station has it open, and nothing is removed.
  int Remove(const std::string& path);
  // Gives the record file `from` the name `to`, replacing any file of that
  // name with its journal files. Every record still only in the
  // write-ahead log is first written into the file itself under an
  // exclusive lock, which is held until the name has changed, so nothing
  // is left behind in a journal of the old name. kFileInUse when a handle
  // here or another station has either file open, kFileNotFound when
  // `from` is missing; nothing changes then.
  int Rename(const std::string& from, const std::string& to);

  // Settings for a long load into an open file, between BeginBulkLoad and
  // EndBulkLoad: a larger page cache (a fixed size, whatever the size of the
  // file) and the write-ahead log copied into the file only after much more
  // has been written, so that each committed batch is cheap. Durability and
  // the other stations' view are as usual: every committed batch is in the
  // file. EndBulkLoad restores the usual settings and copies the log into
  // the file once. Both return kNotOpen for a closed block and
  // kAccessDenied for a read-only one.
  //
  // A load that ends at its first failed insert and drops that insert's
  // batch (a demo file, a copy) says so with BulkInserts::kAtCommit: the
  // server store then sends the inserts of a transaction as one COPY
  // without waiting for each answer, and an insert the server refuses (a
  // duplicate key) makes the transaction's commit fail with its status
  // instead. A load that handles a refused insert and goes on keeps kEach.
  enum class BulkInserts { kEach, kAtCommit };
  int BeginBulkLoad(const PositionBlock& block, BulkInserts inserts = BulkInserts::kEach);
  int EndBulkLoad(const PositionBlock& block);
  // The same for a long run of batches of updates (a global change), with
  // the usual page cache: only the log is copied into the file less often.
  // `on` false restores the usual setting and copies the log in.
  int SetLongUpdate(const PositionBlock& block, bool on);

 private:
  struct OpenFile;
  // One call's arguments as the operations see them.
  struct Request {
    int op;
    PositionBlock& block;
    std::string& data;
    uint16_t& length;
    std::string& key;
    int key_number;
    OpenFile* file;  // the block's open file, for operations on one
  };
  // The dispatch table of Call: operation code -> member.
  struct Operation {
    int op;
    bool on_file;
    int (RecordManager::*run)(Request&);
  };
  static const Operation kOperations[];

  int OpOpen(Request& r);
  int OpClose(Request& r);
  int OpCreate(Request& r);
  int OpReset(Request& r);
  int OpBeginTransaction(Request& r);
  int OpEndTransaction(Request& r);
  int OpGetByKey(Request& r);
  int OpGetNextOrPrevious(Request& r);
  int OpGetPosition(Request& r);
  int OpGetDirect(Request& r);
  int OpStepDirect(Request& r);
  int OpStat(Request& r);
  int OpInsert(Request& r);
  int OpUpdate(Request& r);
  int OpDelete(Request& r);
  int WriteCurrent(Request& r, bool remove);
  // Copies the current record (and key k's bytes unless k < 0) out.
  int Deliver(Request& r, int k);
  bool KeyOk(const Request& r) const;

  OpenFile* Find(const PositionBlock& block) const;
  int Open(PositionBlock& block, const std::string& path, int mode);
  int Create(const std::string& path, std::string_view definition, bool replace);
  bool IsOpenHere(const std::string& path) const;
  void CloseAll();

  Options options_;
  std::unique_ptr<store::Backend> backend_;
  std::map<int, std::unique_ptr<OpenFile>> files_;
  int next_handle_ = 1;
  bool in_transaction_ = false;
};

// The path in an Open or Create key buffer: everything before the first
// NUL, trailing blanks removed.
std::string PathFromKeyBuffer(std::string_view key);

// Whether a record file is at `path`, to decide between Create (which
// replaces a file) and Open: for SQLite a file that is there and not
// empty; on a server a file that Open does not report missing (status
// 12), so a server that cannot be reached never leads to a Create.
bool RecordFileExists(RecordManager& rm, const std::string& path);

// Makes the record file `path` through `make`, which creates (and may
// fill) a file at the path it is given. Over a file that is there the new
// one is made beside it under a temporary name and takes the old one's
// name only when no station has the old one open; otherwise the new file
// goes again, the old one stays as it was and the status (kFileInUse) says
// why. A Create in place would take the file from under a station that
// has it open.
int ReplaceRecordFile(RecordManager& rm, const std::string& path,
                      const std::function<int(const std::string& at)>& make);

// A record-manager call with the arguments of RecordManager::Call, through
// which a program sends the calls of a routine so that it reports their
// statuses as it reports any other.
using RecordCall = std::function<int(int op, PositionBlock& block, std::string& data,
                                     uint16_t& length, std::string& key, int key_number)>;

// Opens the record file `path` in `block` (`mode` as for Open), making it
// first with `spec` when it is missing: open, or make it once if missing.
// Several stations doing this at once for a missing file all open the one
// file that one of them made; none of them makes it over another's, so
// nothing written into it is lost. `making` is told, before the file is
// made, that this station found it missing. The Create (kCreateIfMissing)
// and the Open go through `call`, or straight to `rm` when it is empty;
// `call` leaves two statuses to this routine: kFileExists of the Create
// (another station made the file first) and kFileNotFound of the Open (the
// file went between the look and the Open, as when a station clears a log
// by renaming it; it is then made again). Returns the status of the Open,
// or of a Create that failed.
int OpenOrCreateRecordFile(RecordManager& rm, PositionBlock& block, const std::string& path,
                           const FileSpec& spec, int mode, const RecordCall& call = {},
                           const std::function<void()>& making = {});

}  // namespace orv
