/*
 * Flattens a whole MemoryVolume into one byte string and rebuilds it, which lets a volume cross a
 * pipe between processes. The bytes carry no field names or tags: SaveVolumeState and
 * LoadVolumeState must visit the same members in the same order, and a change to one needs the
 * same change in the other. Writer and Reader hold the encoding, eight bytes per number and a size
 * before each text or list. Reader notes bad input and carries on, so the loader tests for failure
 * once, at the end.
 */
#include "tests/support/volume_state.h"

#include <stdint.h>

namespace memvol {
namespace {

// Every member below is carried across; a member added to the volume or to
// one of its records changes these sizes, and must be carried too.
static_assert(sizeof(MemoryVolume::Node) == 80, "carry the new Node member in volume_state.cc");
static_assert(sizeof(MemoryVolume::Search) == 80, "carry the new Search member in volume_state.cc");
static_assert(sizeof(ServiceCall) == 48, "carry the new ServiceCall member in volume_state.cc");
static_assert(sizeof(StayReport) == 48, "carry the new StayReport member in volume_state.cc");
static_assert(sizeof(MemoryVolume::Fault) == 48, "carry the new Fault member in volume_state.cc");
static_assert(sizeof(MemoryVolume::PendingDeletion) == 80,
              "carry the new PendingDeletion member in volume_state.cc");
// Sizes of strings and containers differ between standard libraries and word sizes, so another
// toolchain can trip these checks with no member added.
static_assert(sizeof(MemoryVolume) == 944, "carry the new MemoryVolume member in volume_state.cc");

class Writer {
 public:
  // Stores the low byte first whatever the machine's own order: 258 gives 02 01 and six zero
  // bytes. The cast to unsigned turns -1 into eight FF bytes, which Reader::Number turns back into
  // -1.
  void Number(int64_t value) {
    for (int i = 0; i < 8; ++i)
      bytes_ += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  }
  // The size in front lets a text hold any byte, zero included; "AB" takes ten bytes, eight for
  // the size and two for itself.
  void Text(const std::string& text) {
    Number(static_cast<int64_t>(text.size()));
    bytes_ += text;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class Reader {
 public:
  // Keeps a reference, not a copy, so `bytes` must outlive the reader.
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  int64_t Number() {
    // `at_` never passes the end, since each advance is checked first, so this unsigned
    // subtraction cannot wrap. On a short input nothing is consumed and 0 comes back, while `ok_`
    // stays false for good.
    if (bytes_.size() - at_ < 8) {
      ok_ = false;
      return 0;
    }
    uint64_t value = 0;
    // Without the cast through unsigned char, a byte such as FF could sign-extend and set all the
    // higher bits.
    for (int i = 0; i < 8; ++i)
      value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += 8;
    return static_cast<int64_t>(value);
  }
  // Returns a count of records or bytes that can still follow, else 0 and
  // marks the input bad.
  size_t Count() {
    int64_t count = Number();
    // With 20 bytes left after the number, a count of 21 is refused. This keeps a damaged size
    // from driving a huge loop or moving `at_` past the end.
    if (count < 0 || static_cast<uint64_t>(count) > bytes_.size() - at_) {
      ok_ = false;
      return 0;
    }
    return static_cast<size_t>(count);
  }
  std::string Text() {
    size_t size = Count();
    std::string text = bytes_.substr(at_, size);
    at_ += size;
    return text;
  }
  // Returns true when everything read was there and nothing is left over.
  bool Done() const { return ok_ && at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::string SaveVolumeState(const MemoryVolume& v) {
  Writer w;
  w.Number(static_cast<int64_t>(v.nodes.size()));
  // Nodes that are not alive are written too, so every node keeps its position in the vector.
  for (const MemoryVolume::Node& node : v.nodes) {
    w.Text(node.name);
    w.Number(node.attributes);
    w.Number(node.parent);
    w.Number(node.drive);
    w.Number(node.alive);
    w.Number(static_cast<int64_t>(node.slots.size()));
    for (int slot : node.slots) w.Number(slot);
    w.Number(node.contentsOf);
  }
  w.Number(static_cast<int64_t>(v.searches.size()));
  // A search on directory 2 with pattern "*.*" and spec "C:\*.*" takes 8 + 11 + 14 + 8 = 41 bytes.
  for (const MemoryVolume::Search& search : v.searches) {
    w.Number(search.dir);
    w.Text(search.pattern);
    w.Text(search.spec);
    w.Number(search.attributes);
  }
  // These arrays have a fixed length, so no count goes before them; the loader loops over the same
  // arrays.
  for (int root : v.roots) w.Number(root);
  for (int current : v.current) w.Number(current);
  for (bool lead : v.leadBytes) w.Number(lead);
  w.Number(v.refuseLongOptionWords);
  w.Number(v.oneDirectoryPerWord);
  w.Number(v.searchReturnsEveryName);
  w.Number(v.tellsDirectoryNumbers);
  w.Text(std::string(v.keys.begin(), v.keys.end()));
  w.Number(static_cast<int64_t>(v.answers.size()));
  for (const std::string& answer : v.answers) w.Text(answer);
  w.Number(v.keyReadsPastScript);
  w.Text(v.out);
  w.Text(v.err);
  w.Number(static_cast<int64_t>(v.calls.size()));
  for (const ServiceCall& call : v.calls) {
    w.Number(static_cast<int64_t>(call.service));
    w.Text(call.path);
    w.Number(call.value);
    w.Number(call.result);
  }
  w.Number(static_cast<int64_t>(v.reports.size()));
  for (const StayReport& report : v.reports) {
    w.Number(report.cause);
    w.Text(report.path);
    w.Number(report.reason);
  }
  w.Number(v.lastFailure);
  w.Number(static_cast<int64_t>(v.faults.size()));
  for (const MemoryVolume::Fault& fault : v.faults) {
    w.Number(static_cast<int64_t>(fault.service));
    w.Number(fault.everyPath);
    w.Number(fault.error);
    w.Text(fault.path);
  }
  w.Number(v.defersDeletions);
  w.Number(v.defersRemovals);
  w.Number(v.hidesReadOnlyWhenTold);
  w.Number(v.readOnlyHidden);
  w.Number(static_cast<int64_t>(v.pendingDeletions.size()));
  for (const MemoryVolume::PendingDeletion& deletion : v.pendingDeletions) {
    w.Text(deletion.path);
    w.Number(static_cast<int64_t>(deletion.tag));
    w.Text(deletion.record);
    w.Number(deletion.directory);
  }
  w.Number(v.failAllocationFrom);
  w.Number(v.allocationsSeen);
  w.Number(v.allocationArmed);
  return w.bytes();
}

bool LoadVolumeState(const std::string& bytes, MemoryVolume* volume) {
  Reader r(bytes);
  // Filled in place of `*volume`, so input that fails leaves the caller's volume as it was.
  MemoryVolume v;
  // Each record takes at least one 8-byte number, so Count bounds them all.
  for (size_t n = r.Count(); n > 0; --n) {
    MemoryVolume::Node node;
    node.name = r.Text();
    node.attributes = static_cast<unsigned>(r.Number());
    node.parent = static_cast<int>(r.Number());
    node.drive = static_cast<char>(r.Number());
    node.alive = r.Number() != 0;
    // A bad count yields 0 and skips this loop; the outer loop still goes on, reading zeros and
    // empty texts once fewer than eight bytes are left.
    for (size_t slots = r.Count(); slots > 0; --slots)
      node.slots.push_back(static_cast<int>(r.Number()));
    node.contentsOf = static_cast<int>(r.Number());
    v.nodes.push_back(node);
  }
  for (size_t n = r.Count(); n > 0; --n) {
    MemoryVolume::Search search;
    search.dir = static_cast<int>(r.Number());
    search.pattern = r.Text();
    search.spec = r.Text();
    search.attributes = static_cast<unsigned>(r.Number());
    v.searches.push_back(search);
  }
  for (int& root : v.roots) root = static_cast<int>(r.Number());
  for (int& current : v.current) current = static_cast<int>(r.Number());
  for (bool& lead : v.leadBytes) lead = r.Number() != 0;
  v.refuseLongOptionWords = r.Number() != 0;
  v.oneDirectoryPerWord = r.Number() != 0;
  v.searchReturnsEveryName = r.Number() != 0;
  v.tellsDirectoryNumbers = r.Number() != 0;
  std::string keys = r.Text();
  v.keys.assign(keys.begin(), keys.end());
  for (size_t n = r.Count(); n > 0; --n) v.answers.push_back(r.Text());
  v.keyReadsPastScript = static_cast<int>(r.Number());
  v.out = r.Text();
  v.err = r.Text();
  for (size_t n = r.Count(); n > 0; --n) {
    ServiceCall call;
    call.service = static_cast<Service>(r.Number());
    call.path = r.Text();
    call.value = static_cast<unsigned>(r.Number());
    call.result = static_cast<int>(r.Number());
    v.calls.push_back(call);
  }
  for (size_t n = r.Count(); n > 0; --n) {
    StayReport report;
    report.cause = static_cast<int>(r.Number());
    report.path = r.Text();
    report.reason = static_cast<int>(r.Number());
    v.reports.push_back(report);
  }
  v.lastFailure = static_cast<int>(r.Number());
  for (size_t n = r.Count(); n > 0; --n) {
    MemoryVolume::Fault fault;
    fault.service = static_cast<Service>(r.Number());
    fault.everyPath = r.Number() != 0;
    fault.error = static_cast<int>(r.Number());
    fault.path = r.Text();
    v.faults.push_back(fault);
  }
  v.defersDeletions = r.Number() != 0;
  v.defersRemovals = r.Number() != 0;
  v.hidesReadOnlyWhenTold = r.Number() != 0;
  v.readOnlyHidden = r.Number() != 0;
  for (size_t n = r.Count(); n > 0; --n) {
    MemoryVolume::PendingDeletion deletion;
    deletion.path = r.Text();
    deletion.tag = static_cast<unsigned long>(r.Number());
    deletion.record = r.Text();
    deletion.directory = r.Number() != 0;
    v.pendingDeletions.push_back(deletion);
  }
  v.failAllocationFrom = static_cast<long>(r.Number());
  v.allocationsSeen = static_cast<long>(r.Number());
  v.allocationArmed = r.Number() != 0;
  // Leftover bytes count as failure just like missing ones, so a number added at the end of only
  // one of the two functions makes the load fail.
  if (!r.Done()) return false;
  *volume = v;
  return true;
}

}  // namespace memvol
