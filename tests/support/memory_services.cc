// platform/dos_services.h on the in-memory volume: each service resolves
// its path as DOS would, refuses what DOS refuses and logs the call. A
// service given a search's record checks first that it is the record of
// the entry the path names, or the process aborts saying so: the host acts
// on the record alone, so a wrong one is a fault of the core.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "platform/dos/entry_name.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"
#include "tests/support/memory_volume.h"
#include "tests/support/search_template.h"
#include "walker/characters.h"

using memvol::MemoryVolume;
using memvol::Service;
using memvol::Volume;

namespace {

// DOS error codes, for the nonzero results (the core's own are in
// platform/dos_services.h).
const int kAccessDenied = 5;
const int kCurrentDirectory = 16;

const unsigned kSettableBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
// Bits that keep an entry out of a search unless the mask holds them; the
// read-only and archive bits never do.
const unsigned kSearchGuardedBits = kAttrHidden | kAttrSystem | 0x08 | kAttrDirectory;

bool PatternMatches(const MemoryVolume& v, const std::string& pattern, const std::string& name) {
  return memvol::TemplateMatches(pattern, name, v.leadBytes);
}

// The search state a FindRecord carries in its reserved bytes: which search
// of the volume's table, the next position in its directory (0 and 1 are
// "." and ".." in a subdirectory, and in a root that lists them, then the
// directory's slots), and at offset 15, as DOS keeps a cluster there, the
// searched directory's number.
struct Position {
  uint32_t search;
  uint32_t next;
  uint16_t number;
};

const size_t kNumberOffset = 15;

void StorePosition(FindRecord* record, Position position) {
  memset(record->reserved, 0, sizeof record->reserved);
  memcpy(record->reserved, &position.search, 4);
  memcpy(record->reserved + 4, &position.next, 4);
  memcpy(record->reserved + kNumberOffset, &position.number, 2);
}

Position LoadPosition(const FindRecord* record) {
  Position position;
  memcpy(&position.search, record->reserved, 4);
  memcpy(&position.next, record->reserved + 4, 4);
  memcpy(&position.number, record->reserved + kNumberOffset, 2);
  return position;
}

void Fill(FindRecord* record, const std::string& name, unsigned attributes) {
  record->attribute = static_cast<uint8_t>(attributes);
  record->time = 0;
  record->date = 0;
  record->sizeLow = 0;
  record->sizeHigh = 0;
  size_t length = name.size() < static_cast<size_t>(kMaxNameLength) ? name.size() : kMaxNameLength;
  memcpy(record->name, name.data(), length);
  record->name[length] = '\0';
}

// Fills `record` with the next entry of its search from its stored
// position. Returns 0, or kNoMoreFiles at the end or when the searched
// directory is gone.
int Advance(MemoryVolume& v, FindRecord* record) {
  Position position = LoadPosition(record);
  if (position.search >= v.searches.size()) return kNoMoreFiles;
  const MemoryVolume::Search& search = v.searches[position.search];
  const MemoryVolume::Node& dir = v.nodes[search.dir];
  if (!dir.alive) return kNoMoreFiles;
  uint32_t dots = dir.parent < 0 && !v.rootsListDots ? 0 : 2;
  for (uint32_t at = position.next;; ++at) {
    std::string name;
    unsigned attributes;
    if (at < dots) {
      name = at == 0 ? "." : "..";
      attributes = kAttrDirectory;
    } else if (at - dots < dir.slots.size()) {
      int id = dir.slots[at - dots];
      if (id < 0) continue;
      name = v.nodes[id].name;
      attributes = v.nodes[id].attributes;
      if (v.readOnlyHidden) attributes &= ~kAttrReadOnly;
    } else {
      StorePosition(record, Position{position.search, at, position.number});
      return kNoMoreFiles;
    }
    if (attributes & kSearchGuardedBits & ~search.attributes) continue;
    if (!PatternMatches(v, search.pattern, name)) continue;
    // DOS's own search never hands out a name its parser would read as
    // another entry (a NUL inside would cut the name short): the entry
    // comes nameless, so the walk knows it stays and never touches it.
    if (!v.searchReturnsEveryName &&
        (name.find('\0') != std::string::npos || !NamesItsEntry(name.c_str(), attributes))) {
      name.clear();
    }
    StorePosition(record, Position{position.search, at + 1, position.number});
    Fill(record, name, attributes);
    return 0;
  }
}

// Returns the offset of the last single-byte backslash in `spec`, or npos.
size_t LastSeparator(const MemoryVolume& v, const std::string& spec) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < spec.size(); ++i) {
    if (v.IsLead(static_cast<unsigned char>(spec[i])) && i + 1 < spec.size()) {
      ++i;
    } else if (spec[i] == '\\') {
      last = i;
    }
  }
  return last;
}

// Returns the path of the entry that `found`'s search returned last, as
// the walk joins it (the searched directory, a backslash, the name the
// search gave), or "" when the record is no search's or stands at no entry.
std::string PathOfFound(const MemoryVolume& v, const FindRecord* found) {
  Position position = LoadPosition(found);
  if (position.search >= v.searches.size() || position.next == 0) return "";
  const MemoryVolume::Search& search = v.searches[position.search];
  const MemoryVolume::Node& dir = v.nodes[search.dir];
  uint32_t dots = dir.parent < 0 && !v.rootsListDots ? 0 : 2;
  uint32_t at = position.next - 1;
  if (at < dots || at - dots >= dir.slots.size() || dir.slots[at - dots] < 0) return "";
  std::string name = v.nodes[dir.slots[at - dots]].name;
  if (name.size() > static_cast<size_t>(kMaxNameLength)) name.resize(kMaxNameLength);
  size_t separator = LastSeparator(v, search.spec);
  std::string searched =
      separator == std::string::npos ? search.spec.substr(0, 2) : search.spec.substr(0, separator);
  return searched + "\\" + name;
}

// Aborts, saying why, unless `found` is null or the record of the entry
// `path` names, byte for byte as the walk built it.
void CheckFound(const MemoryVolume& v, Service service, const std::string& path,
                const FindRecord* found) {
  if (found == nullptr) return;
  std::string entry = PathOfFound(v, found);
  if (entry == path) return;
  fprintf(stderr, "%s %s: given the record of \"%s\"\n", memvol::ServiceName(service), path.c_str(),
          entry.c_str());
  abort();
}

int StartSearch(MemoryVolume& v, const std::string& spec, unsigned attributes, FindRecord* record) {
  if (spec.size() < 2 || spec[1] != ':') return kPathNotFound;
  size_t separator = LastSeparator(v, spec);
  std::string dir;
  std::string pattern;
  if (separator == std::string::npos) {
    dir = spec.substr(0, 2);  // X:pattern searches the current directory
    pattern = spec.substr(2);
  } else {
    // The root's backslash belongs to the directory: X:\*.* searches X:\.
    dir = spec.substr(0, separator == 2 ? 3 : separator);
    pattern = spec.substr(separator + 1);
  }
  if (pattern.empty()) return kNoMoreFiles;
  int id = v.Resolve(dir);
  if (id < 0 || !(v.nodes[id].attributes & kAttrDirectory)) return kPathNotFound;
  id = v.Contents(id);
  v.searches.push_back(MemoryVolume::Search{id, pattern, spec, attributes});
  StorePosition(record, Position{static_cast<uint32_t>(v.searches.size() - 1), 0,
                                 static_cast<uint16_t>(v.DirectoryNumber(id))});
  return Advance(v, record);
}

// Returns the node `path` names when it is an entry of a directory (not a
// root), else -1.
int ResolveEntry(const MemoryVolume& v, const std::string& path) {
  int id = v.Resolve(path);
  if (id < 0 || v.nodes[id].parent < 0) return -1;
  return id;
}

// Returns true when the last component of `path` is "." or "..", which
// DOS never removes by that name.
bool EndsInDotName(const MemoryVolume& v, const std::string& path) {
  std::string last = v.SplitPath(path.size() >= 2 ? path.substr(2) : path).back();
  return last == "." || last == "..";
}

// Logs a file service's call; a failure becomes LastFailure's reason.
int Logged(Service service, const std::string& path, unsigned value, int result) {
  MemoryVolume& v = Volume();
  v.Log(service, path, value, result);
  if (result != 0 && service != Service::kIsDriveRoot && service != Service::kKeyWaiting &&
      service != Service::kReadKey && service != Service::kReadKeyEcho) {
    v.lastFailure = result;
  }
  return result;
}

int DoSetAttributes(MemoryVolume& v, const std::string& path, unsigned attr) {
  if (v.Faulted(Service::kSetAttributes, path)) return kAccessDenied;
  if (attr & ~kSettableBits) return kAccessDenied;
  int id = ResolveEntry(v, path);
  if (id < 0) return kFileNotFound;
  MemoryVolume::Node& node = v.nodes[id];
  node.attributes = attr | (node.attributes & kAttrDirectory);
  return 0;
}

int DoRemoveDirectory(MemoryVolume& v, const std::string& path) {
  if (v.Faulted(Service::kRemoveDirectory, path)) return kAccessDenied;
  int id = v.Resolve(path);
  if (id < 0) return kPathNotFound;
  const MemoryVolume::Node& node = v.nodes[id];
  if (!(node.attributes & kAttrDirectory)) return kPathNotFound;
  if (node.parent < 0 || EndsInDotName(v, path)) return kAccessDenied;
  if (v.IsCurrentDirectory(id)) return kCurrentDirectory;
  if (v.HasChildren(id)) return kAccessDenied;
  v.Unlink(id);
  return 0;
}

int DoDeleteFile(MemoryVolume& v, const std::string& path) {
  if (v.Faulted(Service::kDeleteFile, path)) return kAccessDenied;
  int id = ResolveEntry(v, path);
  if (id < 0) return kFileNotFound;
  const MemoryVolume::Node& node = v.nodes[id];
  if (node.attributes & kAttrDirectory) return kAccessDenied;
  if ((node.attributes & kAttrReadOnly) && !v.readOnlyHidden) return kAccessDenied;
  v.Unlink(id);
  return 0;
}

int NextKey(MemoryVolume& v) {
  if (v.keys.empty() && !v.answers.empty()) {
    v.TypeKeys(v.answers.front());
    v.answers.pop_front();
  }
  v.lastReadPastScript = v.keys.empty();
  if (v.keys.empty()) {
    ++v.keyReadsPastScript;
    return memvol::kNoKey;
  }
  int key = v.keys.front();
  v.keys.pop_front();
  return key;
}

}  // namespace

int FindFirst(const char* spec, const FindRecord* found, unsigned attributes, FindRecord* record) {
  MemoryVolume& v = Volume();
  if (found != nullptr) {
    // The directory part of the search string is the entry the record names.
    size_t separator = LastSeparator(v, spec);
    CheckFound(v, Service::kFindFirst,
               std::string(spec, separator != std::string::npos ? separator : 2), found);
  }
  int fault = v.FaultError(Service::kFindFirst, spec, kAccessDenied);
  int result = fault != 0 ? fault : StartSearch(v, spec, attributes, record);
  return Logged(Service::kFindFirst, spec, attributes, result);
}

int FindNext(FindRecord* record) {
  MemoryVolume& v = Volume();
  Position position = LoadPosition(record);
  std::string spec = position.search < v.searches.size() ? v.searches[position.search].spec : "";
  int result = v.Faulted(Service::kFindNext, spec) ? kNoMoreFiles : Advance(v, record);
  return Logged(Service::kFindNext, spec, 0, result);
}

int GetAttributes(const char* path, const FindRecord* found, unsigned* attr) {
  MemoryVolume& v = Volume();
  CheckFound(v, Service::kGetAttributes, path, found);
  int result = kFileNotFound;
  unsigned value = 0;
  if (v.Faulted(Service::kGetAttributes, path)) {
    result = kAccessDenied;
  } else {
    int id = ResolveEntry(v, path);
    if (id >= 0) {
      value = v.nodes[id].attributes;
      *attr = value;
      result = 0;
    }
  }
  return Logged(Service::kGetAttributes, path, value, result);
}

int SetAttributes(const char* path, const FindRecord* found, unsigned attr) {
  CheckFound(Volume(), Service::kSetAttributes, path, found);
  return Logged(Service::kSetAttributes, path, attr, DoSetAttributes(Volume(), path, attr));
}

int RemoveDirectory(const char* path, const FindRecord* found) {
  CheckFound(Volume(), Service::kRemoveDirectory, path, found);
  return Logged(Service::kRemoveDirectory, path, 0, DoRemoveDirectory(Volume(), path));
}

int DeleteFile(const char* path, const FindRecord* found) {
  CheckFound(Volume(), Service::kDeleteFile, path, found);
  return Logged(Service::kDeleteFile, path, 0, DoDeleteFile(Volume(), path));
}

int DeleteFileSoon(const char* path, const FindRecord* found, unsigned long tag) {
  MemoryVolume& v = Volume();
  if (!v.defersDeletions) return DeleteFile(path, found);
  CheckFound(v, Service::kDeleteFileSoon, path, found);
  // DeleteFile's checks, made now; only the deletion waits.
  int result = v.Faulted(Service::kDeleteFile, path) ? kAccessDenied : 0;
  int id = result == 0 ? ResolveEntry(v, path) : -1;
  if (result == 0 && id < 0) result = kFileNotFound;
  unsigned refused = kAttrDirectory | (v.readOnlyHidden ? 0 : kAttrReadOnly);
  if (result == 0 && (v.nodes[id].attributes & refused)) result = kAccessDenied;
  // The record goes with it, for the failure's callback; typed paths have
  // none.
  std::string record;
  if (found != nullptr) record.assign(reinterpret_cast<const char*>(found), sizeof *found);
  if (result == 0) {
    v.pendingDeletions.push_back(MemoryVolume::PendingDeletion{path, tag, record, false});
  }
  return Logged(Service::kDeleteFileSoon, path, 0, result);
}

int RemoveDirectorySoon(const char* path, const FindRecord* found, unsigned long tag) {
  MemoryVolume& v = Volume();
  if (!v.defersDeletions || !v.defersRemovals) return 1;
  CheckFound(v, Service::kRemoveDirectorySoon, path, found);
  // RemoveDirectory's checks but for what is inside; any that fails hands
  // nothing on, and RemoveDirectory makes it again.
  if (v.Faulted(Service::kRemoveDirectory, path)) return 1;
  int id = v.Resolve(path);
  if (id < 0 || !(v.nodes[id].attributes & kAttrDirectory) || v.nodes[id].parent < 0 ||
      EndsInDotName(v, path) || v.IsCurrentDirectory(id)) {
    return 1;
  }
  std::string record;
  if (found != nullptr) record.assign(reinterpret_cast<const char*>(found), sizeof *found);
  v.pendingDeletions.push_back(MemoryVolume::PendingDeletion{path, tag, record, true});
  return Logged(Service::kRemoveDirectorySoon, path, 0, 0);
}

// Returns the directory part of `path`, before its last backslash.
static std::string HolderOf(const std::string& path) {
  size_t at = path.rfind('\\');
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

void FinishDeletions(DeletionFailed failed, void* context) {
  MemoryVolume& v = Volume();
  std::deque<MemoryVolume::PendingDeletion> finishing;
  finishing.swap(v.pendingDeletions);
  v.Log(Service::kFinishDeletions, "", static_cast<unsigned>(finishing.size()), 0);
  // Every deletion finishes before the first failure is told, as on the
  // host; a removal after everything handed on before it.
  std::vector<int> results;
  std::map<std::string, unsigned> below;  // by directory handed on
  for (const MemoryVolume::PendingDeletion& deletion : finishing) {
    int result;
    if (deletion.directory) {
      below[deletion.path] = 0;
      result = v.FaultError(Service::kRemoveDirectorySoon, deletion.path, kAccessDenied);
      if (result == 0) result = DoRemoveDirectory(v, deletion.path);
      if (result == kPathNotFound) result = 0;
      v.Log(Service::kRemoveDirectory, deletion.path, 0, result);
    } else {
      result = v.FaultError(Service::kDeleteFileSoon, deletion.path, kAccessDenied);
      if (result == 0) {
        result = DoDeleteFile(v, deletion.path);
        // Gone by now counts as deleted, as it does on the host.
        if (result == kFileNotFound) result = 0;
      }
      v.Log(Service::kDeleteFile, deletion.path, 0, result);
    }
    results.push_back(result);
  }
  for (size_t i = 0; i < finishing.size(); ++i) {
    if (results[i] == 0) continue;
    const MemoryVolume::PendingDeletion& deletion = finishing[i];
    v.lastFailure = results[i];
    // The record the service was given, or null as it was.
    FindRecord record;
    const std::string& kept = deletion.record;
    if (kept.size() == sizeof record) memcpy(&record, kept.data(), sizeof record);
    auto holder = below.find(HolderOf(deletion.path));
    HandedOnFailure failure = {deletion.path.c_str(),
                               kept.size() == sizeof record ? &record : nullptr,
                               deletion.tag,
                               results[i],
                               deletion.directory ? below[deletion.path] : 0,
                               holder == below.end()};
    unsigned marks = failed(context, failure);
    if (holder != below.end()) holder->second |= marks;
  }
}

void ReadOnlyDecidesNothing() {
  MemoryVolume& v = Volume();
  if (v.hidesReadOnlyWhenTold) v.readOnlyHidden = true;
  v.Log(Service::kReadOnlyDecidesNothing, "", 0, 0);
}

unsigned SearchedDirectory(const char*, const uint8_t* reserved) {
  uint16_t number;
  memcpy(&number, reserved + kNumberOffset, 2);
  return number;
}

int IsDriveRoot(const char* path) {
  MemoryVolume& v = Volume();
  int id = v.Faulted(Service::kIsDriveRoot, path) ? -1 : v.Resolve(path);
  return Logged(Service::kIsDriveRoot, path, 0, id >= 0 && v.nodes[id].parent < 0);
}

int IsLeadByte(unsigned byte) { return Volume().IsLead(static_cast<unsigned char>(byte)); }

unsigned NameByteKind(unsigned char byte) {
  return (IsLeadByte(byte) ? kNameLeadByte : 0) | (StopsName(byte) ? kNameStop : 0);
}

unsigned SkipPlainBytes(const char** at, const char* limit) {
  for (const char* text = *at;; ++text) {
    unsigned kind = NameByteKind(static_cast<unsigned char>(*text));
    if (kind != 0 || text == limit) {
      *at = text;
      return kind;
    }
  }
}

int MeasureChar(const char* text) {
  return MeasureByLeadByte(IsLeadByte(static_cast<unsigned char>(text[0])), text);
}

// The volume models DOS, whose code pages are all read one character at a
// time.
int CharacterSetRefused() { return 0; }

int StrictOptionWords() { return Volume().RefusesLongOptionWords(); }

int OneDirectoryPerWord() { return Volume().TakesOneDirectoryPerWord(); }

// The volume's names are DOS's.
int ComponentsFit(const char* path) { return FitsEightDotThree(path); }

// The volume's paths are DOS's, upper case.
void SpellListedPath(char* path) { RaiseAsciiLetters(path); }

int KeyWaiting() {
  MemoryVolume& v = Volume();
  return Logged(Service::kKeyWaiting, "", 0, !v.keys.empty());
}

int ReadKey() {
  int key = NextKey(Volume());
  return Logged(Service::kReadKey, "", static_cast<unsigned>(key), key);
}

int ReadKeyEcho() {
  MemoryVolume& v = Volume();
  int key = NextKey(v);
  v.out += static_cast<char>(key);
  return Logged(Service::kReadKeyEcho, "", static_cast<unsigned>(key), key);
}

int KeyInputEnded() { return Volume().lastReadPastScript; }

void WriteText(int stream, const char* text) {
  MemoryVolume& v = Volume();
  (stream == kStderr ? v.err : v.out) += text;
  v.Log(Service::kWriteText, text, static_cast<unsigned>(stream), 0);
}

void WritePath(int stream, const char* path) {
  MemoryVolume& v = Volume();
  (stream == kStderr ? v.err : v.out) += path;
  v.Log(Service::kWritePath, path, static_cast<unsigned>(stream), 0);
}

int LastFailure() { return Volume().lastFailure; }

void ReportStaying(int cause, const char* path, int reason) {
  MemoryVolume& v = Volume();
  v.reports.push_back(memvol::StayReport{cause, path, reason});
  v.Log(Service::kReportStaying, path, static_cast<unsigned>(cause), reason);
}

void ReportDrive(const char* path) { Volume().Log(Service::kReportDrive, path, 0, 0); }

// The volume's drives are DOS's: nothing to explain.
void ReportDriveHint(int) {}

void ReportUnknownOption(const char*) {}

void ReportNoDrive(const char* word) { Volume().Log(Service::kReportNoDrive, word, 0, 0); }
