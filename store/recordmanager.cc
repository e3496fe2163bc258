/*
 * Carries out numbered record operations on files kept by an SQLite or PostgreSQL backend. Call
 * looks up the operation, finds the open file by the handle in the caller's PositionBlock and runs
 * the member for it. Each OpenFile holds a cursor: a row that is found passes through TakeRow to
 * become the current record, and Deliver copies it to the caller's buffers. Get Next and Get
 * Previous move from that cursor, and Update and Delete need a current record on it. Writes run
 * between BeginWrite and FinishWrite, and within a transaction they stay open until
 * OpEndTransaction.
 */
#include "store/recordmanager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "store/recordfile.h"
#include "store/recordstore.h"

namespace orv {
namespace {

// WriteCurrent marks changed keys as bits of an unsigned, one bit per key. 24 keys fit there; a
// limit above 32 would shift past its width.
constexpr int kMaxKeys = 24;
constexpr int kMaxRecordLength = 8192;

// Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. The casts to uint8_t matter where char
// is signed, since a byte of 0x80 or more would otherwise spread its sign over the high bits. The
// caller checks that at + 1 is inside the buffer.
uint16_t Word(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}

void PutWord(std::string& b, uint16_t w) {
  b.push_back(static_cast<char>(w & 0xFF));
  b.push_back(static_cast<char>(w >> 8));
}

// Overwrites bytes that are already there, low byte first, so the string must reach at + bytes
// before the call. `bytes` is 2 for a word and 4 for counts and positions.
void PutWordAt(std::string& b, size_t at, uint32_t w, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
}

}  // namespace

// Sum over the segments, which is also the length of the key as it lies in the key buffer, the
// segments following each other without gaps.
int KeySpec::Length() const {
  int n = 0;
  for (const auto& s : segments) n += s.length;
  return n;
}

int FileSpec::SegmentCount() const {
  int n = 0;
  for (const auto& k : keys) n += static_cast<int>(k.segments.size());
  return n;
}

// The counterpart of Parse: a 16-byte header, 16 bytes per key segment, then 265 bytes of
// collating data if a segment asks for it. Two keys of one segment each take 16 + 2 * 16 = 48
// bytes, or 313 with the collating part. Layout changes have to be made in Parse and OpStat as
// well.
std::string FileSpec::ToCreateBuffer() const {
  std::string b;
  PutWord(b, record_length);
  PutWord(b, page_size);
  PutWord(b, static_cast<uint16_t>(keys.size()));
  // Five zero words fill the header up to 16 bytes; Parse starts reading segments at that offset.
  for (int i = 0; i < 5; ++i) PutWord(b, 0);
  bool uses_collating = false;
  for (const auto& k : keys) {
    for (const auto& s : k.segments) {
      PutWord(b, s.position);
      PutWord(b, s.length);
      PutWord(b, s.flags);
      for (int i = 0; i < 5; ++i) PutWord(b, 0);
      uses_collating |= (s.flags & rm::kAltCollating) != 0;
    }
  }
  if (uses_collating) {
    b.push_back(static_cast<char>(0xAC));
    std::string name = collating_name;
    // Cuts or pads the name to exactly 8 bytes, because Parse expects the table 9 bytes after the
    // marker.
    name.resize(8, ' ');
    b += name;
    for (uint8_t c : collating) b.push_back(static_cast<char>(c));
  }
  return b;
}

// Checks the header, then the segments in order, and gives the status of the first rule broken.
// `status` may be null and is left untouched on success, so callers set it to kOk beforehand or
// look at the returned optional.
std::optional<FileSpec> FileSpec::Parse(std::string_view b, int* status) {
  auto fail = [&](int s) -> std::optional<FileSpec> {
    if (status) *status = s;
    return std::nullopt;
  };
  if (b.size() < 16) return fail(rm::kDataBufferShort);
  FileSpec spec;
  spec.record_length = Word(b, 0);
  spec.page_size = Word(b, 2);
  const int key_count = Word(b, 4);
  if (spec.record_length < 4 || spec.record_length > kMaxRecordLength) {
    return fail(rm::kBadRecordLength);
  }
  // Whole multiples of 512 from 512 to 4096 pass: 1536 is accepted, 1000 is not.
  if (spec.page_size < 512 || spec.page_size > 4096 || spec.page_size % 512 != 0) {
    return fail(rm::kBadPageSize);
  }
  if (key_count < 1 || key_count > kMaxKeys) return fail(rm::kBadKeyCount);
  size_t at = 16;
  bool uses_collating = false;
  for (int k = 0; k < key_count; ++k) {
    KeySpec key;
    // The buffer holds no segment count per key. A segment with kSegmented set says that another
    // one of the same key follows, and the first without it ends the key.
    for (;;) {
      if (at + 16 > b.size()) return fail(rm::kDataBufferShort);
      KeySegment s{Word(b, at), Word(b, at + 2), Word(b, at + 4)};
      at += 16;
      // Positions count from 1. In a record of 100 bytes, a segment of length 4 at position 97
      // ends at 97 + 4 - 1 = 100 and fits; at 98 it would end at 101 and is refused. KeyInto
      // relies on this when it cuts segments out of a record.
      if (s.position < 1 || s.length < 1 || s.position + s.length - 1 > spec.record_length) {
        return fail(rm::kBadKeyPosition);
      }
      // Duplicates and modifiable are properties of the whole key, as WriteCurrent asks for them
      // per key, so the segments of one key may not disagree about them.
      if (!key.segments.empty() &&
          (s.flags & (rm::kDuplicates | rm::kModifiable)) !=
              (key.segments.front().flags & (rm::kDuplicates | rm::kModifiable))) {
        return fail(rm::kBadKeyPosition);
      }
      uses_collating |= (s.flags & rm::kAltCollating) != 0;
      key.segments.push_back(s);
      if (!(s.flags & rm::kSegmented)) break;
      if (key.segments.size() > 24) return fail(rm::kBadKeyLength);
    }
    if (key.Length() > 255) return fail(rm::kBadKeyLength);
    spec.keys.push_back(std::move(key));
  }
  // Without a table of its own the file gets the identity mapping, so each byte collates as
  // itself.
  for (int c = 0; c < 256; ++c) spec.collating[c] = static_cast<uint8_t>(c);
  if (uses_collating) {
    // 265 bytes are one marker, 8 of name and 256 of table. A wrong marker is reported with the
    // same status as a buffer that ends too early.
    if (at + 265 > b.size() || static_cast<uint8_t>(b[at]) != 0xAC) {
      return fail(rm::kDataBufferShort);
    }
    spec.collating_name = std::string(b.substr(at + 1, 8));
    for (int c = 0; c < 256; ++c) spec.collating[c] = static_cast<uint8_t>(b[at + 9 + c]);
  }
  return spec;
}

// The path ends at the first NUL, or at the end of the buffer if there is none, and trailing
// blanks are dropped. "ORDERS.DAT  " followed by a NUL and leftovers gives "ORDERS.DAT"; a buffer
// of blanks gives an empty path, which Open and OpCreate refuse.
std::string PathFromKeyBuffer(std::string_view key) {
  const size_t nul = key.find('\0');
  std::string p(key.substr(0, nul));
  while (!p.empty() && p.back() == ' ') p.pop_back();
  return p;
}

// For local files an empty file counts as missing. On a server the file is opened to find out, and
// any result other than file not found counts as existing, including a failure to open it for
// another reason.
bool RecordFileExists(RecordManager& rm, const std::string& path) {
  if (!rm.OnServer()) return FileExists(path) && FileSize(path) > 0;
  RecordFile file(rm);
  return !file.Open(path, OpenMode::kReadOnly).IsFileNotFound();
}

// Builds the replacement beside the old file and renames it into place, so a failure in `make`
// leaves the old file as it was and removes the partial one. With no file at `path` there is
// nothing to protect and `make` works there directly. `make` must have closed the new file when it
// returns, and `path` must not be open in this manager, or Rename answers kFileInUse.
int ReplaceRecordFile(RecordManager& rm, const std::string& path,
                      const std::function<int(const std::string& at)>& make) {
  if (!RecordFileExists(rm, path)) return make(path);
  const std::string fresh = path + ".NEW";
  const int made = make(fresh);
  // The parameter named rm does not hide the namespace here: a name in front of :: is looked up
  // among namespaces and types only.
  if (made != rm::kOk) {
    rm.Remove(fresh);
    return made;
  }
  const int renamed = rm.Rename(fresh, path);
  if (renamed != rm::kOk) rm.Remove(fresh);
  return renamed;
}

int OpenOrCreateRecordFile(RecordManager& rm, PositionBlock& block, const std::string& path,
                           const FileSpec& spec, int mode, const RecordCall& call,
                           const std::function<void()>& making) {
  const RecordCall direct = [&rm](int op, PositionBlock& b, std::string& data, uint16_t& length,
                                  std::string& key, int key_number) {
    return rm.Call(op, b, data, length, key, key_number);
  };
  // A caller's `call` takes the place of the manager's own Call for both create and open; an empty
  // one falls back to the direct route.
  const RecordCall& run = call ? call : direct;
  // A file found there may be taken away before it is opened (a station
  // clearing a log renames it): then it is missing again, and made.
  constexpr int kAttempts = 3;
  int st = rm::kFileNotFound;
  // Repeats only while the file is missing at the open; any other status ends the loop. If it
  // vanishes in all three rounds, kFileNotFound is returned.
  for (int attempt = 0; attempt < kAttempts && st == rm::kFileNotFound; ++attempt) {
    // Made anew in every round, since the call takes data, length and key by reference and may
    // have changed them.
    std::string data = spec.ToCreateBuffer();
    uint16_t length = static_cast<uint16_t>(data.size());
    // Adds a real NUL character to the path, the end mark PathFromKeyBuffer looks for.
    std::string key = path + '\0';
    if (!RecordFileExists(rm, path)) {
      if (making) making();
      // Creating uses a block of its own, so the caller's block is touched by the open alone.
      PositionBlock none;
      // kCreateIfMissing makes OpCreate pass replace = false, so a file that another station made
      // since the check is not overwritten. That case comes back as kFileExists and is as good as
      // success, for the open follows either way.
      const int made = run(rm::kCreate, none, data, length, key, rm::kCreateIfMissing);
      if (made != rm::kOk && made != rm::kFileExists) return made;
      key = path + '\0';
    }
    st = run(rm::kOpen, block, data, length, key, mode);
  }
  return st;
}

// One open file: its storage, its definition and its cursor.
struct RecordManager::OpenFile {
  std::unique_ptr<store::FileStore> store;
  std::string path;
  FileSpec spec;
  // Set from the open mode, but the backend gets a pointer to it and may change it during Open.
  bool read_only = false;

  // The cursor. `positioned` says key/pos are a place to move from;
  // `has_record` that the record there is this handle's current record.
  bool positioned = false;
  bool has_record = false;
  int key_number = 0;
  std::string key_bytes;  // collated key of the current place
  int64_t pos = 0;
  // The version of the record as this handle read it. WriteCurrent hands it to the store, which
  // matches it against the stored one to notice changes made by others.
  int64_t version = 0;
  std::string record;  // the current record as read
  std::string search;  // the collated value of the last search, its memory kept

  // The scan being stepped for the cursor, if any: along key `key` (the
  // key count for the physical order), and the key it started from.
  struct Stream {
    bool active = false;
    int key = -1;
    store::Scan scan = store::kScanCount;
    std::string from_key;
  } stream;

  // Gives up the running scan but leaves the cursor, so the next Get Next or Get Previous can
  // start a new scan from key_bytes and pos. The store is called only for an active stream.
  void StopStream() {
    if (stream.active) store->StopScan();
    stream.active = false;
    stream.scan = store::kScanCount;
    stream.key = -1;
  }

  // Makes sure reads see one consistent state until EndReadSnapshot.
  void EnsureRead() { store->EnsureRead(); }

  void EndRead() {
    StopStream();
    store->EndRead();
  }

  // Ends the scan before any write starts, so stepping afterwards begins a new scan from the
  // cursor instead of going on with one from before the write.
  int BeginWrite(bool one_write = false) {
    StopStream();
    return store->BeginWrite(one_write);
  }

  // `ok` says whether the changes are kept, `keep_open` whether the write goes on. Inside a
  // transaction a failed operation passes true for both, so the earlier changes of that
  // transaction stay; outside one it passes false for both.
  int FinishWrite(bool keep_open, bool ok) { return store->FinishWrite(keep_open, ok); }

  // The collated bytes of key k of `rec`.
  std::string KeyOf(int k, std::string_view rec) const {
    std::string out;
    KeyInto(k, rec, out);
    return out;
  }
  // The same into `out`, whose memory is used again.
  void KeyInto(int k, std::string_view rec, std::string& out) const {
    out.clear();
    for (const auto& s : spec.keys[k].segments) {
      const size_t start = out.size();
      out.append(rec.substr(s.position - 1, s.length));
      if (s.flags & rm::kAltCollating) {
        for (size_t i = start; i < out.size(); ++i) {
          out[i] = static_cast<char>(spec.collating[static_cast<uint8_t>(out[i])]);
        }
      }
    }
  }

  // The key of `rec` as it stands in the record (no collating applied),
  // over the front of `out` (made longer when it is shorter).
  void RawKeyOver(int k, std::string_view rec, std::string& out) const {
    const auto length = static_cast<size_t>(spec.keys[k].Length());
    if (out.size() < length) out.resize(length, ' ');
    size_t at = 0;
    for (const auto& s : spec.keys[k].segments) {
      const std::string_view part = rec.substr(s.position - 1, s.length);
      std::memcpy(out.data() + at, part.data(), part.size());
      at += part.size();
    }
  }

  // A search value from the key buffer, collated like the stored keys, into
  // `out` (its memory used again).
  void CollateSearch(int k, std::string_view value, std::string& out) const {
    out.assign(value.substr(0, static_cast<size_t>(spec.keys[k].Length())));
    size_t at = 0;
    for (const auto& s : spec.keys[k].segments) {
      if (s.flags & rm::kAltCollating) {
        for (size_t i = at; i < at + s.length && i < out.size(); ++i) {
          out[i] = static_cast<char>(spec.collating[static_cast<uint8_t>(out[i])]);
        }
      }
      at += s.length;
    }
  }

  // Replaces any scan in progress. The key is copied to stream.from_key because StepRow needs it
  // again when the duplicates run out. If the store fails, the stream stays inactive.
  int StartScan(int k, store::Scan scan, const std::string& key, int64_t from_pos) {
    StopStream();
    stream.from_key = key;
    const int st = store->StartScan(k, scan, stream.from_key, from_pos);
    if (st != rm::kOk) return st;
    stream.active = true;
    stream.key = k;
    stream.scan = scan;
    return rm::kOk;
  }

  // Steps the stream; on a row makes it the current record (with key k as
  // the current key). Returns kOk, kEndOfFile or an error status.
  int StepStream(int k) {
    store::Row row;
    const int rc = StepRow(k, &row);
    if (rc == rm::kOk) TakeRow(row, k);
    return rc;
  }

  // The same, leaving the row in `row` and the current record as it was.
  int StepRow(int k, store::Row* row) {
    for (;;) {
      if (!stream.active) return rm::kEndOfFile;
      const int rc = store->StepScan(row);
      if (rc == rm::kOk) return rm::kOk;
      // Cleared before StopStream, which then resets the fields without calling StopScan on a scan
      // that has already ended.
      stream.active = false;
      if (rc != rm::kEndOfFile) {
        StopStream();
        return rc;
      }
      // The duplicates of the starting key are done; go on past the key.
      if (stream.scan == store::kAfterSameKey || stream.scan == store::kBeforeSameKey) {
        const std::string from = stream.from_key;
        const store::Scan next =
            stream.scan == store::kAfterSameKey ? store::kAfterKey : store::kBeforeKey;
        const int st = StartScan(k, next, from, 0);
        if (st != rm::kOk) return st;
      } else {
        StopStream();
        return rm::kEndOfFile;
      }
    }
  }

  // The one step by which a row that was read becomes the cursor. The record is padded to full
  // length before the key is taken from it, as KeyInto needs all segments to be present.
  void TakeRow(const store::Row& row, int k) {
    pos = row.pos;
    version = row.version;
    record.assign(row.data);
    record.resize(spec.record_length, ' ');
    key_number = k;
    KeyInto(k, record, key_bytes);
    positioned = true;
    has_record = true;
  }

  // Whether key k of the row is `key` (collated).
  bool RowHasKey(int k, const store::Row& row, const std::string& key) const {
    // A row of full length is compared without copying it; only a short one is padded first.
    if (row.data.size() >= spec.record_length) return KeyOf(k, row.data) == key;
    std::string padded(row.data);
    padded.resize(spec.record_length, ' ');
    return KeyOf(k, padded) == key;
  }

  // Tells whether the running scan already goes the wanted way along key k, so that a series of
  // Get Next calls shares one scan. The comparisons depend on the order of the store::Scan values,
  // forward kinds up to kAll and backward ones from kBeforeSameKey to kAllDescending. The physical
  // scan carries the key count as its key and so matches no k.
  bool StreamContinues(int k, bool forward) const {
    if (!stream.active || stream.key != k) return false;
    return forward ? (stream.scan <= store::kAll)
                   : (stream.scan >= store::kBeforeSameKey && stream.scan <= store::kAllDescending);
  }
};

RecordManager::RecordManager() : RecordManager(Options{}) {}
// `options` has been moved from by the time the backend is made, so options_ is read instead.
// Members are initialised in the order of their declaration, hence options_ must be declared
// before backend_.
RecordManager::RecordManager(Options options)
    : options_(std::move(options)),
      backend_(options_.database.empty() ? store::MakeSqliteBackend(options_)
                                         : store::MakePostgresBackend(options_)) {}
// The files are closed in the body, while backend_ and the other members still exist.
RecordManager::~RecordManager() { CloseAll(); }

// Blocks handed out earlier keep their old handles, but Find no longer knows them, so operations
// through them answer kNotOpen. The handle counter is not reset, which keeps an old handle from
// matching a file opened later.
void RecordManager::CloseAll() {
  files_.clear();
  in_transaction_ = false;
}

// The pointer belongs to files_ and is valid until that entry is erased by a close, a reset or a
// new open on the same block.
RecordManager::OpenFile* RecordManager::Find(const PositionBlock& block) const {
  auto it = files_.find(block.handle_);
  return it == files_.end() ? nullptr : it->second.get();
}

const FileSpec* RecordManager::Definition(const PositionBlock& block) const {
  const OpenFile* f = Find(block);
  return f ? &f->spec : nullptr;
}

// Copies the cursor out so that MakeCurrent can put it back later. False means there is no record
// to copy, as after a delete, and `out` is then untouched.
bool RecordManager::TakeCurrent(const PositionBlock& block, CurrentRecord* out) const {
  const OpenFile* f = Find(block);
  if (!f || !f->has_record) return false;
  out->pos = f->pos;
  out->version = f->version;
  out->key_number = f->key_number;
  out->record = f->record;
  return true;
}

// Restores the cursor without reading the file. The old version comes back too, so an Update or
// Delete that follows still gives kConflict if the record has changed in the meantime. A record
// whose length differs from the definition gets the same status as a bad key number.
int RecordManager::MakeCurrent(const PositionBlock& block, const CurrentRecord& current) {
  OpenFile* f = Find(block);
  if (!f) return rm::kNotOpen;
  if (current.key_number < 0 || current.key_number >= static_cast<int>(f->spec.keys.size()) ||
      current.record.size() != f->spec.record_length) {
    return rm::kBadKeyNumber;
  }
  // A running scan belongs to the former place; without this, Get Next could go on from there.
  f->StopStream();
  f->pos = current.pos;
  f->version = current.version;
  f->record = current.record;
  f->key_number = current.key_number;
  f->key_bytes = f->KeyOf(current.key_number, f->record);
  f->positioned = true;
  f->has_record = true;
  return rm::kOk;
}

std::string RecordManager::StoreMessage() const { return backend_->Message(); }

void RecordManager::PauseForWaitingStations() {
  std::this_thread::sleep_for(std::chrono::milliseconds(store::kPauseForWaitingMs));
}

// Ends the read on all open files. The cursors stay, and the next read takes a new state of the
// file and a new scan.
void RecordManager::EndReadSnapshot() {
  for (auto& [h, f] : files_) f->EndRead();
}

int RecordManager::Create(const std::string& path, std::string_view definition, bool replace) {
  int status = rm::kOk;
  auto spec = FileSpec::Parse(definition, &status);
  if (!spec) return status;
  return backend_->Create(path, *spec, replace);
}

int RecordManager::Open(PositionBlock& block, const std::string& path, int mode) {
  if (path.empty()) return rm::kBadFileName;
  auto f = std::make_unique<OpenFile>();
  f->path = path;
  f->read_only = mode == rm::kOpenReadOnly;
  int status = rm::kOk;
  f->store = backend_->Open(path, &f->read_only, &f->spec, &status);
  if (!f->store) return status;
  // A file opened during a transaction joins it, so its changes are ended or aborted with the
  // others. The flag is tested after the backend's Open, which may have changed it.
  if (in_transaction_ && !f->read_only) {
    if (f->BeginWrite() != rm::kOk) return rm::kFileInUse;
  }
  // The block's former file is let go only now that the new one is open; after a failed Open the
  // block still refers to the old file.
  if (block.IsOpen()) files_.erase(block.handle_);
  block.handle_ = next_handle_++;
  files_[block.handle_] = std::move(f);
  return rm::kOk;
}

bool RecordManager::IsOpenHere(const std::string& path) const {
  for (const auto& [h, f] : files_) {
    if (f->path == path) return true;
  }
  return false;
}

int RecordManager::Remove(const std::string& path) {
  if (path.empty()) return rm::kBadFileName;
  if (IsOpenHere(path)) return rm::kFileInUse;
  return backend_->Remove(path);
}

int RecordManager::Rename(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || from == to) return rm::kBadFileName;
  if (IsOpenHere(from) || IsOpenHere(to)) return rm::kFileInUse;
  return backend_->Rename(from, to);
}

// Every operation and the member that carries it out; `on_file` when it
// needs the block's open file (status 3 without one).
const RecordManager::Operation RecordManager::kOperations[] = {
    {rm::kOpen, false, &RecordManager::OpOpen},
    {rm::kClose, true, &RecordManager::OpClose},
    {rm::kInsert, true, &RecordManager::OpInsert},
    {rm::kUpdate, true, &RecordManager::OpUpdate},
    {rm::kDelete, true, &RecordManager::OpDelete},
    {rm::kGetEqual, true, &RecordManager::OpGetByKey},
    {rm::kGetNext, true, &RecordManager::OpGetNextOrPrevious},
    {rm::kGetPrevious, true, &RecordManager::OpGetNextOrPrevious},
    {rm::kGetGreater, true, &RecordManager::OpGetByKey},
    {rm::kGetGreaterOrEqual, true, &RecordManager::OpGetByKey},
    {rm::kGetLess, true, &RecordManager::OpGetByKey},
    {rm::kGetLessOrEqual, true, &RecordManager::OpGetByKey},
    {rm::kGetFirst, true, &RecordManager::OpGetByKey},
    {rm::kGetLast, true, &RecordManager::OpGetByKey},
    {rm::kCreate, false, &RecordManager::OpCreate},
    {rm::kStat, true, &RecordManager::OpStat},
    {rm::kBeginTransaction, false, &RecordManager::OpBeginTransaction},
    {rm::kEndTransaction, false, &RecordManager::OpEndTransaction},
    {rm::kAbortTransaction, false, &RecordManager::OpEndTransaction},
    {rm::kGetPosition, true, &RecordManager::OpGetPosition},
    {rm::kGetDirect, true, &RecordManager::OpGetDirect},
    {rm::kStepDirect, true, &RecordManager::OpStepDirect},
    {rm::kReset, false, &RecordManager::OpReset},
};

// Operations marked `on_file` are sure to get a file that is open, which is why their members use
// r.file without a test. The others get a null file and must not touch it. Numbers that are not in
// the table give kBadOperation.
int RecordManager::Call(int op, PositionBlock& block, std::string& data, uint16_t& length,
                        std::string& key, int key_number) {
  for (const Operation& o : kOperations) {
    if (o.op != op) continue;
    Request r{op, block, data, length, key, key_number, nullptr};
    if (o.on_file) {
      r.file = Find(block);
      if (!r.file) return rm::kNotOpen;
    }
    return (this->*o.run)(r);
  }
  return rm::kBadOperation;
}

// Copies as much of the current record as the caller's length allows. For a record of 100 bytes
// and a length of 60, 60 bytes are copied, length stays 60 and the status is kDataBufferShort,
// although the cursor has already moved to that record. With k >= 0 the record's key also goes
// into the key buffer; a negative k leaves that buffer alone.
int RecordManager::Deliver(Request& r, int k) {
  const OpenFile& f = *r.file;
  const uint16_t rec_len = f.spec.record_length;
  if (r.data.size() < rec_len) r.data.resize(rec_len, ' ');
  const size_t n = std::min<size_t>(r.length, rec_len);
  std::memcpy(r.data.data(), f.record.data(), n);
  const int status = r.length < rec_len ? rm::kDataBufferShort : rm::kOk;
  r.length = static_cast<uint16_t>(n);
  if (k >= 0) f.RawKeyOver(k, f.record, r.key);
  return status;
}

bool RecordManager::KeyOk(const Request& r) const {
  return r.key_number >= 0 && r.key_number < static_cast<int>(r.file->spec.keys.size());
}

// For an open, the key buffer carries the path and the key number carries the open mode.
int RecordManager::OpOpen(Request& r) {
  return Open(r.block, PathFromKeyBuffer(r.key), r.key_number);
}

int RecordManager::OpCreate(Request& r) {
  const std::string path = PathFromKeyBuffer(r.key);
  if (path.empty()) return rm::kBadFileName;
  // The definition ends at the given length or at the end of the buffer, whichever comes first.
  // Any key number other than kCreateIfMissing lets the new file replace an old one.
  return Create(path, std::string_view(r.data).substr(0, std::min<size_t>(r.length, r.data.size())),
                r.key_number != rm::kCreateIfMissing);
}

int RecordManager::OpReset(Request& r) {
  CloseAll();
  r.block.handle_ = 0;
  return rm::kOk;
}

int RecordManager::OpClose(Request& r) {
  files_.erase(r.block.handle_);
  r.block.handle_ = 0;
  return rm::kOk;
}

int RecordManager::OpBeginTransaction(Request&) {
  if (in_transaction_) return rm::kTransactionActive;
  // A write is begun on each writable file up front. If one refuses, the writes begun so far are
  // undone and no transaction is active, so the caller can simply try again.
  for (auto& [h, f] : files_) {
    if (f->read_only) continue;
    const int st = f->BeginWrite();
    if (st != rm::kOk) {
      for (auto& [h2, g] : files_) {
        if (g->store->InWrite()) g->FinishWrite(false, false);
      }
      return st;
    }
  }
  in_transaction_ = true;
  return rm::kOk;
}

// End (keep the changes) and Abort (undo them).
int RecordManager::OpEndTransaction(Request& r) {
  if (!in_transaction_) return rm::kNoTransaction;
  // Cleared before the files are finished, so the transaction is over even if one of them fails.
  // The loop goes on after a failure and the first bad status is returned.
  in_transaction_ = false;
  int status = rm::kOk;
  for (auto& [h, f] : files_) {
    if (!f->store->InWrite()) continue;
    f->StopStream();
    const int st = f->FinishWrite(false, r.op == rm::kEndTransaction);
    if (status == rm::kOk) status = st;
  }
  return status;
}

// Get First, Get Last and the searches by a key value.
int RecordManager::OpGetByKey(Request& r) {
  OpenFile* f = r.file;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const int k = r.key_number;
  const int op = r.op;
  std::string& search = f->search;
  search.clear();
  if (op != rm::kGetFirst && op != rm::kGetLast) {
    if (r.key.size() < static_cast<size_t>(f->spec.keys[k].Length())) return rm::kKeyBufferShort;
    f->CollateSearch(k, r.key, search);
  }
  f->EnsureRead();
  static constexpr struct {
    int op;
    store::Scan scan;
  } kScanOf[] = {{rm::kGetFirst, store::kAll},
                 {rm::kGetLast, store::kAllDescending},
                 {rm::kGetEqual, store::kFromKey},
                 {rm::kGetGreater, store::kAfterKey},
                 {rm::kGetGreaterOrEqual, store::kFromKey},
                 {rm::kGetLess, store::kBeforeKey},
                 {rm::kGetLessOrEqual, store::kUpToKey}};
  store::Scan scan = store::kAll;
  for (const auto& s : kScanOf) {
    if (s.op == op) scan = s.scan;
  }
  // The old place stays when nothing is found: the row becomes the current
  // record only once it is the one asked for.
  store::Row row;
  int st = f->StartScan(k, scan, search, 0);
  if (st == rm::kOk) st = f->StepRow(k, &row);
  if (st == rm::kOk && op == rm::kGetEqual && !f->RowHasKey(k, row, search)) {
    st = rm::kKeyNotFound;
  }
  if (st != rm::kOk) {
    // Without this a following Get Next would step the scan of the failed search instead of moving
    // from the old place.
    f->StopStream();
    if (st == rm::kEndOfFile && op == rm::kGetEqual) return rm::kKeyNotFound;
    return st;
  }
  f->TakeRow(row, k);
  return Deliver(r, k);
}

// Moves along the key of the cursor only: another key number gives kDifferentKeyNumber, and a
// search, Get Direct or write has to set the new key first. Changing direction makes
// StreamContinues fail, so a new scan starts from the current key and position.
int RecordManager::OpGetNextOrPrevious(Request& r) {
  OpenFile* f = r.file;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const int k = r.key_number;
  if (!f->positioned) return rm::kBadPositioning;
  if (k != f->key_number) return rm::kDifferentKeyNumber;
  const bool forward = r.op == rm::kGetNext;
  f->EnsureRead();
  if (!f->StreamContinues(k, forward)) {
    const std::string from = f->key_bytes;
    const int started =
        f->StartScan(k, forward ? store::kAfterSameKey : store::kBeforeSameKey, from, f->pos);
    if (started != rm::kOk) return started;
  }
  // At the end the current place stays where it was.
  const int64_t old_pos = f->pos, old_version = f->version;
  const bool had_record = f->has_record;
  const int st = f->StepStream(k);
  if (st != rm::kOk) {
    f->pos = old_pos;
    f->version = old_version;
    f->has_record = had_record;
    return st;
  }
  return Deliver(r, k);
}

int RecordManager::OpGetPosition(Request& r) {
  const OpenFile* f = r.file;
  if (!f->has_record) return rm::kBadPositioning;
  if (r.data.size() < 4) r.data.resize(4, ' ');
  // Writes the low 32 bits of the position, low byte first, in the form OpGetDirect reads.
  PutWordAt(r.data, 0, static_cast<uint32_t>(f->pos), 4);
  r.length = 4;
  return rm::kOk;
}

// Reads the record at a position from OpGetPosition and makes it current on the given key, so Get
// Next then follows that key from here. If there is no such record the old cursor stays.
int RecordManager::OpGetDirect(Request& r) {
  OpenFile* f = r.file;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const std::string& d = r.data;
  if (d.size() < 4) return rm::kDataBufferShort;
  // Low byte first: 0x10 0x27 0 0 gives position 10000. The top byte is widened to 64 bits before
  // the shift, so 0x80 there gives a large positive number and not a negative one.
  const int64_t p = static_cast<uint8_t>(d[0]) | (static_cast<uint8_t>(d[1]) << 8) |
                    (static_cast<uint8_t>(d[2]) << 16) |
                    (static_cast<int64_t>(static_cast<uint8_t>(d[3])) << 24);
  f->EnsureRead();
  f->StopStream();
  store::Row row;
  const int st = f->store->ReadAt(p, &row);
  if (st != rm::kOk) return st;
  f->TakeRow(row, r.key_number);
  return Deliver(r, r.key_number);
}

// Steps in physical order, starting after the cursor's position or from 0 when there is none.
// Other operations that stop or replace the stream cause a new physical scan at the next call.
int RecordManager::OpStepDirect(Request& r) {
  OpenFile* f = r.file;
  const int keys = static_cast<int>(f->spec.keys.size());
  f->EnsureRead();
  if (!(f->stream.active && f->stream.key == keys)) {
    // The physical-order stream is marked by the key count as its key.
    const int started = f->StartScan(keys, store::kPhysical, std::string(),
                                     f->has_record || f->positioned ? f->pos : 0);
    if (started != rm::kOk) return started;
  }
  store::Row row;
  const int st = f->store->StepScan(&row);
  if (st != rm::kOk) {
    f->StopStream();
    return st;
  }
  // The row is taken under the key the cursor already had, so a later Get Next on that key goes on
  // from this record. Deliver gets -1 as no key was asked for, and the key buffer is left alone.
  f->TakeRow(row, f->key_number < keys ? f->key_number : 0);
  return Deliver(r, -1);
}

// Answers in the layout of ToCreateBuffer, except that bytes 6 to 9 hold the number of records.
// One key of a single segment makes 32 bytes, or 297 with collating data. If the caller's length
// is too small, nothing is written to the buffer.
int RecordManager::OpStat(Request& r) {
  OpenFile* f = r.file;
  f->EnsureRead();
  int status = rm::kOk;
  const int64_t records = f->store->Records(&status);
  if (records < 0) return status;
  std::string out(16, '\0');
  PutWordAt(out, 0, f->spec.record_length, 2);
  PutWordAt(out, 2, f->spec.page_size, 2);
  PutWordAt(out, 4, static_cast<uint32_t>(f->spec.keys.size()), 2);
  PutWordAt(out, 6, static_cast<uint32_t>(std::min<int64_t>(records, 0xFFFFFFFF)), 4);
  for (const auto& k : f->spec.keys) {
    for (const auto& s : k.segments) {
      std::string seg(16, '\0');
      PutWordAt(seg, 0, s.position, 2);
      PutWordAt(seg, 2, s.length, 2);
      PutWordAt(seg, 4, s.flags, 2);
      out += seg;
    }
  }
  const std::string def = f->spec.ToCreateBuffer();
  const size_t collating_at = 16 + 16 * static_cast<size_t>(f->spec.SegmentCount());
  // The collating part comes last in the create buffer, so all that lies behind the header and
  // segments is copied as it is.
  if (def.size() > collating_at) out += def.substr(collating_at);
  if (r.length < out.size()) return rm::kDataBufferShort;
  if (r.data.size() < out.size()) r.data.resize(out.size());
  std::memcpy(r.data.data(), out.data(), out.size());
  // The cast loses nothing, since the size was just found to be no more than r.length, itself 16
  // bits.
  r.length = static_cast<uint16_t>(out.size());
  return rm::kOk;
}

// The checks come before BeginWrite, so their early returns leave no write open. The new record
// becomes the current one on the given key.
int RecordManager::OpInsert(Request& r) {
  OpenFile* f = r.file;
  const uint16_t rec_len = f->spec.record_length;
  if (f->read_only) return rm::kAccessDenied;
  if (r.length < rec_len || r.data.size() < rec_len) return rm::kDataBufferShort;
  if (!KeyOk(r)) return rm::kBadKeyNumber;
  const bool keep_open = in_transaction_;
  int st = f->BeginWrite(/*one_write=*/!keep_open);
  if (st != rm::kOk) return st;
  f->StopStream();
  const std::string_view rec(r.data.data(), rec_len);
  const int keys = static_cast<int>(f->spec.keys.size());
  std::vector<std::string> k(static_cast<size_t>(keys));
  for (int i = 0; i < keys; ++i) k[i] = f->KeyOf(i, rec);
  int64_t pos = 0;
  st = f->store->Insert(rec, k, &pos);
  if (st != rm::kOk) {
    f->FinishWrite(keep_open, keep_open);
    return st;
  }
  f->pos = pos;
  // A new record counts as version 1. The store has to number new rows the same way, or the first
  // Update or Delete after an insert would give kConflict.
  f->version = 1;
  f->record.assign(rec);
  f->key_number = r.key_number;
  f->key_bytes = k[r.key_number];
  f->positioned = f->has_record = true;
  st = f->FinishWrite(keep_open, true);
  if (st != rm::kOk) return st;
  // The length was checked above, so this cannot come out short; it is called to put the new
  // record's key into the key buffer.
  Deliver(r, r.key_number);
  r.length = rec_len;
  return rm::kOk;
}

int RecordManager::OpUpdate(Request& r) { return WriteCurrent(r, false); }
int RecordManager::OpDelete(Request& r) { return WriteCurrent(r, true); }

// Update and Delete: both act on the current record and only on the
// version of it this handle read; a record another handle changed or
// deleted meanwhile gives status 80 and nothing is written. Update writes
// only the key columns whose bytes change.
int RecordManager::WriteCurrent(Request& r, bool remove) {
  OpenFile* f = r.file;
  const uint16_t rec_len = f->spec.record_length;
  if (f->read_only) return rm::kAccessDenied;
  // Delete takes no new data and ignores the key number, so both checks are for Update.
  if (!remove && (r.length < rec_len || r.data.size() < rec_len)) return rm::kDataBufferShort;
  if (!f->has_record) return rm::kBadPositioning;
  if (!remove && !KeyOk(r)) return rm::kBadKeyNumber;
  const bool keep_open = in_transaction_;
  int st = f->BeginWrite();
  if (st != rm::kOk) return st;
  f->StopStream();

  const int keys = static_cast<int>(f->spec.keys.size());
  const std::string_view rec(r.data.data(), remove ? 0 : rec_len);
  std::vector<std::string> k;
  bool found = false;
  if (remove) {
    st = f->store->Delete(f->pos, f->version, &found);
  } else {
    unsigned mask = 0;
    k.resize(static_cast<size_t>(keys));
    for (int i = 0; i < keys; ++i) {
      k[i] = f->KeyOf(i, rec);
      // Keys are compared in collated form. If the table maps "a" and "A" to the same byte,
      // changing one to the other is no key change and passes even for a key that is not
      // modifiable.
      if (k[i] != f->KeyOf(i, f->record)) {
        if (!f->spec.keys[i].Modifiable()) {
          f->FinishWrite(keep_open, keep_open);
          return rm::kKeyNotModifiable;
        }
        // Bit i stands for key i: changes in keys 0 and 2 give 1 + 4 = 5, and 0 means that no key
        // changed.
        mask |= 1u << i;
      }
    }
    st = f->store->Update(f->pos, f->version, rec, mask, k, &found);
  }
  if (st != rm::kOk) {
    f->FinishWrite(keep_open, keep_open);
    return st;
  }
  if (!found) {
    f->FinishWrite(keep_open, keep_open);
    return rm::kConflict;
  }
  st = f->FinishWrite(keep_open, true);
  if (st != rm::kOk) return st;
  if (remove) {
    f->has_record = false;  // the place stays, so Get Next finds the record after it
    return rm::kOk;
  }
  // Keeps step with the store, which must raise the row's version by one per update; otherwise a
  // second Update without a new read would give kConflict.
  ++f->version;
  f->record.assign(rec);
  f->key_number = r.key_number;
  f->key_bytes = k[r.key_number];
  Deliver(r, r.key_number);
  r.length = rec_len;
  return rm::kOk;
}

int RecordManager::BeginBulkLoad(const PositionBlock& block, BulkInserts inserts) {
  OpenFile* f = Find(block);
  if (!f) return rm::kNotOpen;
  if (f->read_only) return rm::kAccessDenied;
  return f->store->BeginBulkLoad(inserts == BulkInserts::kAtCommit);
}

int RecordManager::SetLongUpdate(const PositionBlock& block, bool on) {
  OpenFile* f = Find(block);
  if (!f) return rm::kNotOpen;
  if (f->read_only) return rm::kAccessDenied;
  // With no write open, a running scan is dropped before the setting changes; the cursor stays, so
  // stepping can begin again from it.
  if (!on && !f->store->InWrite()) f->StopStream();
  return f->store->SetLongUpdate(on);
}

// Ends what BeginBulkLoad started. As in SetLongUpdate, a scan outside a write is stopped first.
int RecordManager::EndBulkLoad(const PositionBlock& block) {
  OpenFile* f = Find(block);
  if (!f) return rm::kNotOpen;
  if (f->read_only) return rm::kAccessDenied;
  if (!f->store->InWrite()) f->StopStream();
  return f->store->EndBulkLoad();
}

}  // namespace orv
