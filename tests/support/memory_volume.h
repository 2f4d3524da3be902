// An in-memory MS-DOS volume behind platform/dos_services.h, for tests that
// drive zorv's core: drives by letter, upper-case names, attribute bytes,
// DOS's refusals, a scripted keyboard, captured console bytes, a log of
// service calls and faults injected per service and per path.
//
// There is one volume per process (the services are free functions); reach
// it through Volume() and start every test or fuzz run with Reset().
#ifndef ZORV_TESTS_SUPPORT_MEMORY_VOLUME_H_
#define ZORV_TESTS_SUPPORT_MEMORY_VOLUME_H_

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

namespace memvol {

// The services the log records and faults can target.
enum class Service {
  kFindFirst,
  kFindNext,
  kGetAttributes,
  kSetAttributes,
  kRemoveDirectory,
  kDeleteFile,
  kIsDriveRoot,
  kKeyWaiting,
  kReadKey,
  kReadKeyEcho,
  kWriteText,
  kWritePath,
  kAllocationFailed,  // logged when an injected allocation failure fires
  kReportStaying,
  kReportDrive,
  kReportNoDrive,
  kDeleteFileSoon,   // logged as a deletion is handed on; a fault fails it when it finishes
  kFinishDeletions,  // logged once per call, `value` the deletions it finished
  kReadOnlyDecidesNothing,
  // Logged as a removal is handed on (DeferRemovals); a fault fails it when
  // it finishes.
  kRemoveDirectorySoon,
};

// Returns the service's name as it appears in platform/dos_services.h.
const char* ServiceName(Service service);

// One call as the core made it. `path` is the search string for FindFirst
// and FindNext, and the bytes written for WriteText and WritePath; `value`
// is the attribute argument (mask, new byte), the stream, or the key
// returned; `result` is what the service returned.
struct ServiceCall {
  Service service;
  std::string path;
  unsigned value;
  int result;
  // Returns "DeleteFile C:\A\F" style text: the name and the path, if any.
  std::string Text() const;
};

// One ReportStaying call: a kStay cause, the path, the LastFailure reason.
struct StayReport {
  int cause;
  std::string path;
  int reason;
  bool operator==(const StayReport& other) const {
    return cause == other.cause && path == other.path && reason == other.reason;
  }
};

// Returned by a key read when the script is used up: no answer to any
// question and not the quit key.
const int kNoKey = 0xFF;

class MemoryVolume {
 public:
  // Forgets every drive, entry, search, key, output, log entry and fault;
  // lead bytes back to none.
  void Reset();

  // ---- building the tree -------------------------------------------------

  // Creates drive `letter` (any case) with an empty root; its current
  // directory is the root. Creating an existing drive changes nothing.
  void AddDrive(char letter);
  // Creates the directory `path` (X:\A\B) and any missing parents, the
  // drive included; `attributes` gains the directory bit. Returns false
  // when `path` is malformed or a component is a file.
  bool AddDirectory(const std::string& path, unsigned attributes = 0x10);
  // Creates the file `path` and any missing parent directories. Returns
  // false when `path` is malformed, exists, or a component is a file.
  bool AddFile(const std::string& path, unsigned attributes = 0x20);
  // Builds entries from lines "PATH [FLAGS]": a path ending in a backslash
  // is a directory ("C:\" alone just creates the drive), any other a file;
  // FLAGS are letters of RHSA (read-only, hidden, system, archive), and a
  // file without FLAGS is archive-only. Returns false at the first bad line.
  bool Build(const std::string& description);
  // Puts an entry named `name`, byte for byte, into the directory `dir`:
  // the damaged names a disk or another system can leave ("...", a
  // backslash or a lower-case letter inside). Returns the new entry's node
  // id (AddChild puts entries below it), or -1 when `dir` is not a
  // directory.
  int AddDamagedEntry(const std::string& dir, const std::string& name, unsigned attributes);
  // Puts a subdirectory entry `name` into `dir` whose first cluster is that
  // of the directory `target`: what a damaged disk leaves (cluster 0, the
  // root's, for an empty file whose attribute byte became 10h). DOS follows
  // the cluster, so searching it searches `target` and a path through it
  // goes on in `target`; removing it frees what is not its own. Returns
  // its node id, or -1 when `dir` or `target` is not a directory.
  int AddCrossLinkedDirectory(const std::string& dir, const std::string& name,
                              const std::string& target);
  // Puts a directory entry `dots` ("." or "..") into the directory `dir`,
  // after its entries so far, beside the two every subdirectory's search
  // returns first: what a directory shows where its chain runs on into a
  // directory's first cluster, and what a damaged root may hold. Returns
  // its node id (AddChild puts entries below it, which only its cluster
  // reaches, never a path), or -1 when `dir` is not a directory.
  int AddStrayDots(const std::string& dir, const std::string& dots);
  // Leaves searches' records without the searched directory's number, as
  // DOSBox's folder mounts do.
  void TellNoDirectoryNumbers() { tellsDirectoryNumbers = false; }
  // Makes a root's search return "." and ".." first too, as a subdirectory's
  // does: DOSBox's folder mounts list them there.
  void ListDotsInRoots() { rootsListDots = true; }
  // Returns the number a search of directory node `id` tells: 0 for a
  // root, FFFFh when numbers are not told.
  unsigned DirectoryNumber(int id) const;
  // Returns the directory whose entries node `id` holds: its own, or those
  // of the directory a cross-linked entry points at.
  int Contents(int id) const { return nodes[id].contentsOf >= 0 ? nodes[id].contentsOf : id; }

  // Returns every entry of every drive in Build's format, one per line,
  // drives in letter order, each directory's entries in search order and
  // before its contents; files show their flags, directories only R, H, S.
  std::string Describe() const;

  // Makes `path` (a directory) the current directory of its drive. Returns
  // false when it is not a directory.
  bool SetCurrentDirectory(const std::string& path);
  // Makes every byte from `first` to `last` a lead byte.
  void AddLeadBytes(unsigned char first, unsigned char last);
  // The Shift-JIS (CP932) lead bytes, 81h-9Fh and E0h-FCh.
  void UseShiftJisLeadBytes();
  // Makes searches return every name, as a host's search returns ".git":
  // for tests of what the walker itself does with names DOS's search
  // never returns.
  void ReturnEveryName() { searchReturnsEveryName = true; }

  // ---- inspecting --------------------------------------------------------

  // Returns true when `path` resolves to an entry (roots included).
  bool Exists(const std::string& path) const;
  // Returns the entry's attribute byte, or -1 when it does not exist.
  int AttributesOf(const std::string& path) const;

  // ---- keyboard ----------------------------------------------------------

  // Appends bytes typed ahead: KeyWaiting sees them at once, so the walk's
  // polls take them one per fetch. An extended key is 0 then its code.
  void TypeKeys(const std::string& keys);
  // Queues one keystroke (one byte, or 0 and a code) that the user types
  // only once a key read waits with nothing typed ahead, as a person
  // answers a question already shown. Its second byte, if any, is then
  // typed ahead for the walk's next poll.
  void AnswerKey(const std::string& keystroke);
  // Queues each byte of `keystrokes` as one AnswerKey.
  void AnswerKeys(const std::string& keystrokes);
  // Returns how many key reads found the script empty (they got kNoKey).
  int KeyReadsPastScript() const { return keyReadsPastScript; }
  // Returns the bytes typed ahead or answered but not yet read.
  size_t KeysLeft() const;

  // ---- console and log ---------------------------------------------------

  const std::string& Stdout() const { return out; }
  const std::string& Stderr() const { return err; }
  const std::vector<ServiceCall>& Calls() const { return calls; }
  // Returns what ReportStaying was told, in order.
  const std::vector<StayReport>& Reports() const { return reports; }
  // Returns the log's Text() lines for the given services only, in order.
  std::vector<std::string> CallTexts(const std::vector<Service>& services) const;

  // ---- faults ------------------------------------------------------------

  // Makes `service` fail for `path` (compared without regard to ASCII
  // case; for FindFirst and FindNext the search spec, X:\DIR\*.*), with
  // access denied (FindNext: no more files) or, for FindFirst and
  // DeleteFileSoon, `error`.
  void FailOn(Service service, const std::string& path, int error = 0);
  // Makes every call of `service` fail.
  void FailAll(Service service);
  // Makes the `index`-th allocation (from 0) of the next armed run fail,
  // and every later one; -1 (the default) never fails.
  void FailAllocationFrom(long index) { failAllocationFrom = index; }
  // Returns the number of allocations the last armed run made.
  long AllocationsSeen() const { return allocationsSeen; }

  // ---- deletions handed on -----------------------------------------------

  // Makes DeleteFileSoon hand on every deletion that passes DeleteFile's
  // checks, as the host does: the file stays until FinishDeletions deletes
  // it (logged there as DeleteFile), and a FailOn(kDeleteFileSoon, path,
  // error) fault fails it only then, with `error` (access denied when 0).
  // Otherwise DeleteFileSoon is DeleteFile, as on DOS.
  void DeferDeletions() { defersDeletions = true; }
  // With DeferDeletions, makes RemoveDirectorySoon hand on every removal
  // that passes RemoveDirectory's checks but the one for entries inside:
  // the directory stays until FinishDeletions removes it, after what was
  // handed on before it (logged there as RemoveDirectory). Otherwise
  // RemoveDirectorySoon hands nothing on.
  void DeferRemovals() { defersRemovals = true; }

  // Makes the volume take ReadOnlyDecidesNothing as the host does: from
  // then on its searches return the read-only bit clear and DeleteFile
  // stops refusing read-only files. Otherwise the notice is only logged.
  void HideReadOnlyOnceTold() { hidesReadOnlyWhenTold = true; }
  // Returns the paths of the deletions handed on and not yet finished.
  std::vector<std::string> DeletionsOnTheirWay() const;

  // ---- used by the services and the harness ------------------------------

  struct Node;
  struct Search;

  // Returns the node `path` names, or -1 (bad drive, missing component,
  // a file used as a directory, a climb above the root). Read as DOSBox
  // reads it: "/" separates too, blanks are dropped, a name is raised to
  // upper case before it is compared, and "." and ".." (and "...", two
  // levels, and so on) are taken away by the text first: C:\NONE\.. is C:\.
  int Resolve(const std::string& path) const;
  // Returns the bytes of `path` split at single-byte backslashes.
  std::vector<std::string> SplitPath(const std::string& path) const;
  bool IsLead(unsigned char byte) const { return leadBytes[byte]; }
  // Plays the host's rule for option words (a longer word that begins with
  // "/" is refused, and so is an unknown option) instead of DOS's (only the
  // second character counts; an unknown option shows the usage screen).
  void RefuseLongOptionWords() { refuseLongOptionWords = true; }
  bool RefusesLongOptionWords() const { return refuseLongOptionWords; }
  // Plays the host's rule for directory words (each word one directory,
  // an empty word refused) instead of DOS's (the words joined with ";" and
  // split again at ";, ").
  void TakeOneDirectoryPerWord() { oneDirectoryPerWord = true; }
  bool TakesOneDirectoryPerWord() const { return oneDirectoryPerWord; }
  // Returns true when a fault was injected for this call.
  bool Faulted(Service service, const std::string& path) const;
  // Returns the error of the fault injected for this call, `unnamed` for
  // one that names none, 0 when there is none.
  int FaultError(Service service, const std::string& path, int unnamed) const;
  void Log(Service service, const std::string& path, unsigned value, int result);

  // Returns the name with ASCII letters raised, second bytes untouched.
  std::string Upper(const std::string& name) const;
  // Returns the live child of `dir` whose stored name is `name` raised to
  // upper case, or -1.
  int FindChild(int dir, const std::string& name) const;
  // Adds a child and returns its id; reuses the first free slot as FAT
  // does.
  int AddChild(int dir, const std::string& name, unsigned attributes);
  // Unlinks a node from its parent's slot; its id stays valid but dead.
  void Unlink(int id);
  // Returns true when the directory has a live child.
  bool HasChildren(int dir) const;
  // Returns true when `id` is the current directory of its drive.
  bool IsCurrentDirectory(int id) const;

  struct Node {
    std::string name;  // empty for a root
    unsigned attributes;
    int parent;  // -1 for a root
    char drive;  // 'A' to 'Z'
    bool alive;
    std::vector<int> slots;  // children's ids; -1 marks a freed slot
    int contentsOf = -1;     // a cross-linked entry: whose entries it holds
  };
  struct Search {
    int dir;
    std::string pattern;
    std::string spec;
    unsigned attributes;
  };

  std::vector<Node> nodes;
  std::vector<Search> searches;
  int roots[26] = {};  // node id + 1; 0 for a drive that does not exist
  int current[26] = {};
  bool leadBytes[256] = {};
  bool refuseLongOptionWords = false;
  bool oneDirectoryPerWord = false;
  bool searchReturnsEveryName = false;
  bool tellsDirectoryNumbers = true;
  bool rootsListDots = false;

  std::deque<unsigned char> keys;
  std::deque<std::string> answers;
  int keyReadsPastScript = 0;
  bool lastReadPastScript = false;  // the script's end stands for the input's end
  std::string out;
  std::string err;
  std::vector<ServiceCall> calls;
  std::vector<StayReport> reports;
  int lastFailure = 0;  // the last nonzero result of a file service

  struct Fault {
    Service service;
    bool everyPath;
    int error;  // 0: the service's usual failure
    std::string path;
  };
  std::vector<Fault> faults;

  bool defersDeletions = false;
  bool defersRemovals = false;
  bool hidesReadOnlyWhenTold = false;
  bool readOnlyHidden = false;  // told, and hidesReadOnlyWhenTold
  struct PendingDeletion {
    std::string path;
    unsigned long tag;
    std::string record;  // the FindRecord's bytes, or "" for none
    bool directory;      // a removal
  };
  std::deque<PendingDeletion> pendingDeletions;

  long failAllocationFrom = -1;
  long allocationsSeen = 0;
  bool allocationArmed = false;
};

// Returns the process's volume.
MemoryVolume& Volume();

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_MEMORY_VOLUME_H_
