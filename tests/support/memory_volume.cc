/*
 * Keeps a small DOS-like file tree in one vector of nodes, where links between entries are indices
 * into it, and a removed node stays in place so indices never shift. Building calls go through
 * CreatePath or AddDamagedEntry to AddChild, while lookups go through Resolve, which turns text
 * into names and then walks FindChild from the drive's root. The call log, the key script and the
 * injected faults sit beside the tree in the same object. Lead bytes change how SplitPath and
 * Upper read text, so set them after Reset and before paths are added or faults are registered.
 */
#include "tests/support/memory_volume.h"

#include <stdio.h>

#include <algorithm>

#include "platform/dos_services.h"

namespace memvol {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Needs a letter that passed IsDriveLetter, since the result indexes `roots` and `current`: 'C'
// and 'c' both give 2. One comparison tells the cases apart because ASCII lower case lies above
// upper case.
int DriveIndex(char letter) { return (letter >= 'a' ? letter - 'a' : letter - 'A'); }

}  // namespace

const char* ServiceName(Service service) {
  switch (service) {
    case Service::kFindFirst:
      return "FindFirst";
    case Service::kFindNext:
      return "FindNext";
    case Service::kGetAttributes:
      return "GetAttributes";
    case Service::kSetAttributes:
      return "SetAttributes";
    case Service::kRemoveDirectory:
      return "RemoveDirectory";
    case Service::kDeleteFile:
      return "DeleteFile";
    case Service::kIsDriveRoot:
      return "IsDriveRoot";
    case Service::kKeyWaiting:
      return "KeyWaiting";
    case Service::kReadKey:
      return "ReadKey";
    case Service::kReadKeyEcho:
      return "ReadKeyEcho";
    case Service::kWriteText:
      return "WriteText";
    case Service::kWritePath:
      return "WritePath";
    case Service::kAllocationFailed:
      return "AllocationFailed";
    case Service::kReportStaying:
      return "ReportStaying";
    case Service::kReportDrive:
      return "ReportDrive";
    case Service::kReportNoDrive:
      return "ReportNoDrive";
    case Service::kDeleteFileSoon:
      return "DeleteFileSoon";
    case Service::kFinishDeletions:
      return "FinishDeletions";
    case Service::kReadOnlyDecidesNothing:
      return "ReadOnlyDecidesNothing";
    case Service::kRemoveDirectorySoon:
      return "RemoveDirectorySoon";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new service lacks a name.
  return "?";
}

std::string ServiceCall::Text() const {
  std::string text = ServiceName(service);
  if (!path.empty()) text += " " + path;
  return text;
}

// The object is built on the first call and lives until the process ends, so state carries over
// from one test to the next unless Reset is called.
MemoryVolume& Volume() {
  static MemoryVolume volume;
  return volume;
}

// Assigns a fresh volume over this one, which also puts every switch (deferral, dots in roots,
// option rules) back to its default. Set switches after Reset, not before. References to the
// volume itself stay valid.
void MemoryVolume::Reset() { *this = MemoryVolume(); }

// The queue holds removals of directories as well as deletions of files, and the paths of both are
// returned, in queue order.
std::vector<std::string> MemoryVolume::DeletionsOnTheirWay() const {
  std::vector<std::string> paths;
  for (const PendingDeletion& deletion : pendingDeletions) paths.push_back(deletion.path);
  return paths;
}

void MemoryVolume::AddDrive(char letter) {
  if (!IsDriveLetter(letter)) return;
  int drive = DriveIndex(letter);
  if (roots[drive] != 0) return;
  Node root{"", kAttrDirectory, -1, static_cast<char>('A' + drive), true, {}};
  nodes.push_back(root);
  // The size after the push is the new node's id plus one, which is the form `roots` and `current`
  // store so that 0 can mean "no drive". The first node has id 0 and is stored as 1; readers
  // subtract 1 again.
  roots[drive] = static_cast<int>(nodes.size());
  current[drive] = roots[drive];
}

std::string MemoryVolume::Upper(const std::string& name) const {
  std::string upper = name;
  for (size_t i = 0; i < upper.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(upper[i]);
    // A lead byte takes the next byte with it, so a second byte in the range of 'a' to 'z' is not
    // changed. A lead byte at the very end has no partner and is treated as a single byte.
    if (leadBytes[c] && i + 1 < upper.size()) {
      ++i;  // a second byte is never a letter
    } else if (c >= 'a' && c <= 'z') {
      upper[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

std::vector<std::string> MemoryVolume::SplitPath(const std::string& path) const {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (leadBytes[c] && i + 1 < path.size()) {
      parts.back() += path.substr(i, 2);
      ++i;
    } else if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += path[i];
    }
  }
  return parts;
}

int MemoryVolume::FindChild(int dir, const std::string& name) const {
  // DOS raises the name it is given and compares bytes: a damaged
  // lower-case entry cannot be named, its upper-case twin is found instead.
  std::string wanted = Upper(name);
  // Slots are tried in search order, so the first of two equal names wins. Only the slots of `dir`
  // itself are read; a caller that wants to follow a cross-linked entry passes Contents(dir), as
  // Resolve does.
  for (int id : nodes[dir].slots) {
    if (id >= 0 && nodes[id].name == wanted) return id;
  }
  return -1;
}

// Returns the number of levels a component made only of dots climbs, as
// DOSBox reads it ("." none, ".." one, "..." two), or -1 for any other name.
static int DotsClimb(const std::string& part) {
  if (part.empty() || part.find_first_not_of('.') != std::string::npos) return -1;
  return static_cast<int>(part.size()) - 1;
}

// Works in two passes: the text is first reduced to a list of plain names, then the names are
// looked up from the root. The result may be a file or a directory, so callers that need a
// directory test the attribute bit themselves.
int MemoryVolume::Resolve(const std::string& path) const {
  if (path.size() < 2 || path[1] != ':' || !IsDriveLetter(path[0])) return -1;
  int drive = DriveIndex(path[0]);
  if (roots[drive] == 0) return -1;
  // DOS canonicalizes a path by its text before it looks anything up, so
  // "." and ".." are taken away first: C:\NONE\.. is the root.
  std::vector<int> chain;  // the nodes from the root down, root excluded
  std::string rest = path.substr(2);
  if (!rest.empty() && rest[0] == '\\') {
    rest.erase(0, 1);
  } else {
    // A path without a leading backslash is relative to the drive's current directory. Following
    // `parent` goes upward, so each node is inserted at the front to leave the chain in root-first
    // order.
    for (int at = current[drive] - 1; nodes[at].parent >= 0; at = nodes[at].parent) {
      chain.insert(chain.begin(), at);
    }
  }
  // Nothing is left to split for "C:" or "C:\". The first gives the current directory, the second
  // the root, whose chain is empty. Without this return, SplitPath would yield one empty part and
  // the path would be refused.
  if (rest.empty()) return chain.empty() ? roots[drive] - 1 : chain.back();
  std::vector<std::string> names;
  for (int id : chain) names.push_back(nodes[id].name);
  for (std::string part : SplitPath(rest)) {
    // Blanks go before the empty test, so a component made only of blanks is refused like a
    // doubled backslash.
    part.erase(std::remove(part.begin(), part.end(), ' '), part.end());
    // A doubled or trailing backslash is a malformed path on DOS.
    if (part.empty()) return -1;
    int climb = DotsClimb(part);
    if (climb >= 0) {
      // With C:\A\.. one name is there to drop and the root remains; with C:\A\... the climb is 2
      // but only one name exists, so the path fails.
      if (names.size() < static_cast<size_t>(climb)) return -1;  // no way above the root
      names.resize(names.size() - climb);
      continue;
    }
    names.push_back(part);
  }
  int at = roots[drive] - 1;
  for (const std::string& name : names) {
    // Tested before each step down, so a file can be the last component but never one in the
    // middle.
    if (!(nodes[at].attributes & kAttrDirectory)) return -1;
    at = FindChild(Contents(at), name);
    if (at < 0) return -1;
  }
  return at;
}

// Does not look for an existing entry of the same name; CreatePath checks first, while
// AddDamagedEntry can add a twin on purpose. `dir` must be a valid id. The push may move all
// nodes, so `nodes[dir]` is indexed afresh afterwards rather than held by reference.
int MemoryVolume::AddChild(int dir, const std::string& name, unsigned attributes) {
  Node node{Upper(name), attributes, dir, nodes[dir].drive, true, {}};
  nodes.push_back(node);
  int id = static_cast<int>(nodes.size()) - 1;
  // A freed slot is filled before the list grows, so a new entry can come ahead of older ones in
  // search order: slots 4, -1, 6 become 4, 7, 6 when node 7 is added.
  for (int& slot : nodes[dir].slots) {
    if (slot < 0) {
      slot = id;
      return id;
    }
  }
  nodes[dir].slots.push_back(id);
  return id;
}

// Must not be given a root, whose parent is -1. The slot is marked free rather than erased, so the
// entries after it keep their positions.
void MemoryVolume::Unlink(int id) {
  Node& node = nodes[id];
  node.alive = false;
  for (int& slot : nodes[node.parent].slots) {
    if (slot == id) slot = -1;
  }
}

bool MemoryVolume::HasChildren(int dir) const {
  // The list's size proves nothing, because freed slots stay in it as -1.
  for (int id : nodes[dir].slots) {
    if (id >= 0) return true;
  }
  return false;
}

bool MemoryVolume::IsCurrentDirectory(int id) const {
  return current[DriveIndex(nodes[id].drive)] - 1 == id;
}

// Walks `path` from its drive's root, creating directories; the last
// component is created with `attributes` when `leafIsFile`. Returns the
// last node or -1.
static int CreatePath(MemoryVolume& v, const std::string& path, unsigned attributes,
                      bool leafIsFile) {
  // Only absolute paths are accepted here, unlike in Resolve. The checks of the components come
  // later, inside the loop, so a call that returns -1 may already have created the drive and some
  // parents.
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\' || !IsDriveLetter(path[0])) return -1;
  v.AddDrive(path[0]);
  int at = v.roots[DriveIndex(path[0])] - 1;
  std::string rest = path.substr(3);
  if (rest.empty()) return leafIsFile ? -1 : at;
  std::vector<std::string> parts = v.SplitPath(rest);
  if (!leafIsFile && parts.size() > 1 && parts.back().empty()) parts.pop_back();
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool leaf = i + 1 == parts.size();
    if (part.empty() || part == "." || part == ".." ||
        part.size() > static_cast<size_t>(kMaxNameLength)) {
      return -1;
    }
    int child = v.FindChild(at, part);
    if (child >= 0) {
      if (leaf && leafIsFile) return -1;
      if (!(v.nodes[child].attributes & kAttrDirectory)) return -1;
      // Naming an existing directory again is no error but replaces its attributes, so a parent
      // created implicitly can get its flags from a later line.
      if (leaf) v.nodes[child].attributes = attributes | kAttrDirectory;
      at = child;
      continue;
    }
    if (leaf) {
      return v.AddChild(at, part, leafIsFile ? attributes : attributes | kAttrDirectory);
    }
    at = v.AddChild(at, part, kAttrDirectory);
  }
  return at;
}

bool MemoryVolume::AddDirectory(const std::string& path, unsigned attributes) {
  return CreatePath(*this, path, attributes, false) >= 0;
}

bool MemoryVolume::AddFile(const std::string& path, unsigned attributes) {
  return CreatePath(*this, path, attributes, true) >= 0;
}

// Returns the attribute bits FLAGS names, or -1 for a letter outside RHSA-.
static int ParseFlags(const std::string& flags) {
  int bits = 0;
  for (char c : flags) {
    switch (c) {
      case 'R':
        bits |= kAttrReadOnly;
        break;
      case 'H':
        bits |= kAttrHidden;
        break;
      case 'S':
        bits |= kAttrSystem;
        break;
      case 'A':
        bits |= kAttrArchive;
        break;
      // Adds no bit, but makes the flags text non-empty, which is how Build tells a file without
      // attributes from one that takes the default.
      case '-':
        break;
      default:
        return -1;
    }
  }
  return bits;
}

// Adds to whatever the volume already holds, and the entries from lines before a bad one remain
// when it returns false.
bool MemoryVolume::Build(const std::string& description) {
  size_t start = 0;
  while (start < description.size()) {
    size_t end = description.find('\n', start);
    if (end == std::string::npos) end = description.size();
    std::string line = description.substr(start, end - start);
    // For a last line without a newline this lands one past the size, which ends the loop.
    start = end + 1;
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line.erase(0, first);
    std::string path = line;
    std::string flags;
    size_t blank = line.find(' ');
    if (blank != std::string::npos) {
      path = line.substr(0, blank);
      size_t flagStart = line.find_first_not_of(' ', blank);
      if (flagStart != std::string::npos) flags = line.substr(flagStart);
    }
    int bits = ParseFlags(flags);
    if (bits < 0) return false;
    // Splitting instead of testing the last byte keeps a file name whose final two-byte character
    // ends in the backslash's code from being taken for a directory.
    bool isDirectory = SplitPath(path).back().empty();
    if (isDirectory) {
      if (!AddDirectory(path, static_cast<unsigned>(bits) | kAttrDirectory)) return false;
    } else {
      if (flags.empty()) bits = kAttrArchive;
      if (!AddFile(path, static_cast<unsigned>(bits))) return false;
    }
  }
  return true;
}

int MemoryVolume::AddDamagedEntry(const std::string& dir, const std::string& name,
                                  unsigned attributes) {
  int id = Resolve(dir);
  if (id < 0 || !(nodes[id].attributes & kAttrDirectory)) return -1;
  int child = AddChild(id, name, attributes);
  // AddChild has raised the name, so the original bytes are put back afterwards. A name with a
  // lower-case letter is then out of FindChild's reach, and the returned id is the way to it.
  nodes[child].name = name;  // not raised: the entry holds what the disk holds
  return child;
}

int MemoryVolume::AddStrayDots(const std::string& dir, const std::string& dots) {
  if (dots != "." && dots != "..") return -1;
  return AddDamagedEntry(dir, dots, kAttrDirectory);
}

int MemoryVolume::AddCrossLinkedDirectory(const std::string& dir, const std::string& name,
                                          const std::string& target) {
  int parent = Resolve(dir);
  int contents = Resolve(target);
  if (parent < 0 || contents < 0 || !(nodes[parent].attributes & kAttrDirectory) ||
      !(nodes[contents].attributes & kAttrDirectory)) {
    return -1;
  }
  int child = AddChild(Contents(parent), name, kAttrDirectory);
  // Stores the final directory even when `target` is itself cross-linked, so Contents needs just
  // one step and never has to follow a chain.
  nodes[child].contentsOf = Contents(contents);
  return child;
}

unsigned MemoryVolume::DirectoryNumber(int id) const {
  if (nodes[id].parent < 0) return tellsDirectoryNumbers ? kRootDirectory : kDirectoryNotTold;
  // A cluster is 16 bits; a volume with more directories tells none.
  if (!tellsDirectoryNumbers || static_cast<unsigned>(id) + 1 >= kDirectoryNotTold)
    return kDirectoryNotTold;
  // Adding 1 keeps a subdirectory's number from ever being 0, the number of a root.
  return static_cast<unsigned>(id) + 1;
}

// Returns FLAGS for Describe: "" for the default, "-" for none.
static std::string FlagsOf(unsigned attributes, bool isDirectory) {
  std::string flags;
  if (attributes & kAttrReadOnly) flags += 'R';
  if (attributes & kAttrHidden) flags += 'H';
  if (attributes & kAttrSystem) flags += 'S';
  // A directory's empty text already means "no flags" to Build, so it needs neither "-" nor the
  // archive letter.
  if (isDirectory) return flags;
  if (attributes & kAttrArchive) flags += 'A';
  if (flags == "A") return "";
  // A file with no bits must be written as "-", since an empty text would be read back as
  // archive-only.
  return flags.empty() ? "-" : flags;
}

static void DescribeBelow(const MemoryVolume& v, int dir, const std::string& prefix,
                          std::string* text) {
  // Walks the entry's own slots, not those of Contents, so a cross-linked directory does not
  // repeat its target's entries, and a link back to a parent cannot recurse without end.
  for (int id : v.nodes[dir].slots) {
    if (id < 0) continue;
    const MemoryVolume::Node& node = v.nodes[id];
    bool isDirectory = (node.attributes & kAttrDirectory) != 0;
    std::string path = prefix + node.name + (isDirectory ? "\\" : "");
    std::string flags = FlagsOf(node.attributes, isDirectory);
    *text += path + (flags.empty() ? "" : " " + flags) + "\n";
    if (isDirectory) DescribeBelow(v, id, path, text);
  }
}

std::string MemoryVolume::Describe() const {
  std::string text;
  for (int drive = 0; drive < 26; ++drive) {
    if (roots[drive] == 0) continue;
    std::string prefix = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    text += prefix + "\n";
    DescribeBelow(*this, roots[drive] - 1, prefix, &text);
  }
  return text;
}

bool MemoryVolume::SetCurrentDirectory(const std::string& path) {
  int id = Resolve(path);
  if (id < 0 || !(nodes[id].attributes & kAttrDirectory)) return false;
  // The entry itself is stored, not its Contents, so Resolve can rebuild the path by which it was
  // reached from the parents' names.
  current[DriveIndex(nodes[id].drive)] = id + 1;
  return true;
}

void MemoryVolume::AddLeadBytes(unsigned char first, unsigned char last) {
  // The counter is wider than a byte, so the loop also ends when `last` is FFh; an unsigned char
  // would wrap to 0 and run on.
  for (unsigned byte = first; byte <= last; ++byte) leadBytes[byte] = true;
}

void MemoryVolume::UseShiftJisLeadBytes() {
  AddLeadBytes(0x81, 0x9F);
  AddLeadBytes(0xE0, 0xFC);
}

bool MemoryVolume::Exists(const std::string& path) const { return Resolve(path) >= 0; }

int MemoryVolume::AttributesOf(const std::string& path) const {
  int id = Resolve(path);
  return id < 0 ? -1 : static_cast<int>(nodes[id].attributes);
}

void MemoryVolume::TypeKeys(const std::string& typed) {
  for (char c : typed) keys.push_back(static_cast<unsigned char>(c));
}

void MemoryVolume::AnswerKey(const std::string& keystroke) { answers.push_back(keystroke); }

void MemoryVolume::AnswerKeys(const std::string& keystrokes) {
  // Each byte becomes its own keystroke, so an extended key, 0 and a code together, has to go
  // through AnswerKey.
  for (char c : keystrokes) AnswerKey(std::string(1, c));
}

size_t MemoryVolume::KeysLeft() const {
  size_t left = keys.size();
  for (const std::string& keystroke : answers) left += keystroke.size();
  return left;
}

std::vector<std::string> MemoryVolume::CallTexts(const std::vector<Service>& services) const {
  std::vector<std::string> texts;
  // The outer loop runs over the log, so the texts come in call order whatever the order of
  // `services`.
  for (const ServiceCall& call : calls) {
    for (Service service : services) {
      if (call.service == service) texts.push_back(call.Text());
    }
  }
  return texts;
}

void MemoryVolume::FailOn(Service service, const std::string& path, int error) {
  // The path is raised with the lead bytes known now, while FaultError raises the asked path with
  // those known then. Changing lead bytes in between can keep the two from matching.
  faults.push_back(Fault{service, false, error, Upper(path)});
}

void MemoryVolume::FailAll(Service service) { faults.push_back(Fault{service, true, 0, ""}); }

bool MemoryVolume::Faulted(Service service, const std::string& path) const {
  // Passes 1 for faults that name no error, so that a match is nonzero in every case.
  return FaultError(service, path, 1) != 0;
}

int MemoryVolume::FaultError(Service service, const std::string& path, int unnamed) const {
  // The first matching fault in the order added decides: after FailAll, a later FailOn with its
  // own error for the same service has no effect.
  for (const Fault& fault : faults) {
    if (fault.service != service) continue;
    if (fault.everyPath || fault.path == Upper(path))
      return fault.error != 0 ? fault.error : unnamed;
  }
  return 0;
}

void MemoryVolume::Log(Service service, const std::string& path, unsigned value, int result) {
  calls.push_back(ServiceCall{service, path, value, result});
}

}  // namespace memvol
