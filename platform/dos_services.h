// The operating-system services zorv's core calls: directory search, file
// attributes, removal, keyboard, console and exit. Every executable links
// exactly one implementation: platform/dos (int 21h), platform/posix (the
// host) or tests/support (the in-memory volume).
//
// Paths are NUL-terminated byte strings, drive letter and colon first
// (C:\TMP\A.TXT). Services that can fail return 0 for success and nonzero
// for failure, as DOS reports it through the carry flag.
#ifndef ZORV_PLATFORM_DOS_SERVICES_H_
#define ZORV_PLATFORM_DOS_SERVICES_H_

#include <stddef.h>
#include <stdint.h>

// The longest name a search returns, without its NUL: 12 for an 8.3 name on
// DOS, the host's NAME_MAX elsewhere. The build sets it per target.
#ifndef ZORV_NAME_MAX
#define ZORV_NAME_MAX 255
#endif

const int kMaxNameLength = ZORV_NAME_MAX;

const unsigned kAttrReadOnly = 0x01;
const unsigned kAttrHidden = 0x02;
const unsigned kAttrSystem = 0x04;
const unsigned kAttrDirectory = 0x10;
const unsigned kAttrArchive = 0x20;
// Any of these makes an entry protected: it is asked about and made normal
// before removal.
const unsigned kAttrProtected = kAttrReadOnly | kAttrHidden | kAttrSystem;

// Normal, read-only, hidden and system files and subdirectories; no label.
const unsigned kSearchAttributes = 0x17;

// The find record of DOS functions 4Eh/4Fh. The layout up to the name is
// the one DOS writes into the DTA; on DOS the name holds 13 bytes (8.3).
// Packed: DOS writes exactly 43 bytes, and an 8.3 name must not grow it to 44.
struct __attribute__((packed)) FindRecord {
  uint8_t reserved[21];  // the platform's search state; never touched above it
  uint8_t attribute;     // offset 21
  uint16_t time;
  uint16_t date;
  uint16_t sizeLow;  // two halves keep the name at offset 30 unpadded
  uint16_t sizeHigh;
  char name[ZORV_NAME_MAX + 1];  // offset 30, NUL-terminated
};

// DOS error codes the core tells apart. Any other nonzero result is a
// failure of some other kind (access denied, drive not ready, ...).
const int kFileNotFound = 2;
const int kPathNotFound = 3;
const int kNoMoreFiles = 18;

// The services about one entry take `found`: for an entry a live search
// has just returned, the record of that search as FindFirst or FindNext
// filled it (its reserved bytes say where the search stands, its name is
// the entry's); null for a path the user typed (a listed directory, the
// drive question). `path` names the same entry either way and is what
// messages show. DOS acts on the path and ignores the record; the host
// acts relative to the directory the search holds open and never resolves
// the path again, so a directory moved or replaced under the walk is never
// reached through its old name.

// Starts a search for `spec` (a directory, a backslash and a pattern).
// Returns 0 and fills `record` with the first match; kNoMoreFiles or
// kFileNotFound when the directory was searched and nothing matches (a spec
// ending in a backslash matches nothing); kPathNotFound when the directory
// does not exist; any other nonzero result when it could not be searched.
// Subdirectories yield "." and ".." first. An entry whose name is empty is
// one that no path can name on this platform: it is never to be touched.
// `found` is the record of the search that returned the directory (which
// may be `record` itself), or null for a typed directory.
int FindFirst(const char* spec, const FindRecord* found, unsigned attributes, FindRecord* record);

// Returns 0 and refills `record` with the next match; nonzero at the end.
// Deleting the entry last returned, or anything below it, is allowed.
int FindNext(FindRecord* record);

// Returns 0 and stores the attribute word in `attr`; nonzero, `attr`
// untouched, on failure: kFileNotFound or kPathNotFound only when nothing
// at all is there (its last name is missing, or a directory on its way);
// any other code when something is there that cannot be looked at, or when
// the name is no one entry's (a host's case twins).
int GetAttributes(const char* path, const FindRecord* found, unsigned* attr);

// Returns 0 when the attributes were set. The directory and volume bits are
// refused.
int SetAttributes(const char* path, const FindRecord* found, unsigned attr);

// Returns 0 when `path` was an empty directory and is gone; nonzero for a
// missing path, a file, a non-empty directory, a root or a current directory.
// A host, where other processes delete too, counts a path already gone as
// removed.
int RemoveDirectory(const char* path, const FindRecord* found);

// Returns 0 when the file is gone; nonzero when it is read-only, a
// directory, missing or otherwise refused. A host counts a file already gone
// as deleted.
int DeleteFile(const char* path, const FindRecord* found);

// A deletion's tag, given to DeleteFileSoon and RemoveDirectorySoon and
// handed back for one that failed: the attribute byte to put back, the
// walk level of the directory holding the entry, and (a host's tag is 64
// bits) marks the caller keeps with it.
inline unsigned long DeletionTag(int holder, unsigned attr) {
  return static_cast<unsigned long>(holder) << 8 | (attr & 0xFF);
}
inline int TagHolder(unsigned long tag) { return static_cast<int>((tag >> 8) & 0xFFFFFF); }

// What FinishDeletions tells of one deletion handed on that failed.
struct HandedOnFailure {
  const char* path;         // as DeleteFileSoon or RemoveDirectorySoon was given it
  const FindRecord* found;  // stands for the entry as theirs did (valid during the call)
  unsigned long tag;
  int reason;  // the platform's reason (as from LastFailure)
  // For a directory: what the calls for the entries inside it returned.
  unsigned below;
  // The level TagHolder names still holds the directory that held the
  // entry; else that directory went its way too, and what the call returns
  // is given to its own call as `below`.
  int holderOpen;
};

// Called by FinishDeletions for each deletion handed on that failed;
// returns the marks the directory holding the entry gains.
typedef unsigned (*DeletionFailed)(void* context, const HandedOnFailure& failure);

// Nonzero where DeleteFileSoon may leave a deletion on its way (the host).
// DOS deletes at once, and its build sets 0: the two services below are
// then inline, so that FinishDeletions' callback is never taken and
// compiles away (as ordinary empty services linked from platform/dos they
// cost ZORV.EXE 144 bytes).
#ifndef ZORV_DEFERRED_DELETIONS
#define ZORV_DEFERRED_DELETIONS 1
#endif

#if ZORV_DEFERRED_DELETIONS
// Makes DeleteFile's checks on the file `path` and then deletes it, or
// hands its deletion on to finish later. Returns 0 when the file is gone or
// on its way; nonzero, as DeleteFile, for a failure found at once. A file
// handed on stays in place until FinishDeletions, or less. One-sided: a
// host unlinks on threads of its own while the walk goes on.
int DeleteFileSoon(const char* path, const FindRecord* found, unsigned long tag);

// Makes RemoveDirectory's checks on the directory `path`, whose walk has
// just ended, and hands its removal on, to be made once everything handed
// on from inside it is gone: by whichever thread finishes last there.
// Returns 0 when it was handed on; nonzero when it was not, with nothing
// done (the caller then waits for what is on its way and removes it at
// once). One-sided, as DeleteFileSoon.
int RemoveDirectorySoon(const char* path, const FindRecord* found, unsigned long tag);

// Waits for every deletion DeleteFileSoon and RemoveDirectorySoon handed
// on, then calls `failed` with `context` for each one that failed, in the
// order they were handed on, each once.
void FinishDeletions(DeletionFailed failed, void* context);
#else
inline int DeleteFileSoon(const char* path, const FindRecord* found, unsigned long) {
  return DeleteFile(path, found);
}
inline int RemoveDirectorySoon(const char*, const FindRecord*, unsigned long) { return 1; }
inline void FinishDeletions(DeletionFailed, void*) {}
#endif

// Tells the platform that from now on every file the walk finds is deleted
// whatever its read-only bit: FindFirst and FindNext may return that bit
// clear rather than look for it, and DeleteFile need not refuse a
// read-only file. Every other bit is returned as before. One-sided: a host
// learns the bit only by a look at each entry, which it may then leave
// out; DOS's search returns it anyway, and does nothing here.
void ReadOnlyDecidesNothing();

// Returns the number the platform gives the directory whose search filled
// `reserved` (a find record's first bytes, from FindFirst or FindNext, for
// a spec on the drive of `path`), or kDirectoryNotTold. A drive's root is
// kRootDirectory; no two directories of a drive share a number. DOS: the
// directory's first cluster, on FAT12 and FAT16, when DOS wrote it. The
// host: never told.
unsigned SearchedDirectory(const char* path, const uint8_t* reserved);
const unsigned kRootDirectory = 0;
const unsigned kDirectoryNotTold = 0xFFFF;

// Returns the platform's own reason for the last service that failed, to be
// handed to ReportStaying later; 0 when it keeps none (DOS).
int LastFailure();

// Why an entry stays though the user did not choose to keep it.
const int kStayUnsearchable = 1;    // its directory could not be searched
const int kStayNotRemoved = 2;      // the directory could not be removed
const int kStayNotFound = 3;        // a listed directory does not exist (or searched nothing)
const int kStayNotReached = 4;      // a listed directory the run ended before
const int kStayUnnamable = 5;       // `path` holds a name no path can reach
const int kStayNoAnswer = 6;        // its question was answered by the end of input
const int kStayNotADirectory = 7;   // a subdirectory entry whose search is no directory's
const int kStayNotDeleted = 8;      // a file that could not be deleted (also on standard output)
const int kStayAttributesKept = 9;  // its attributes could not be changed (also on standard output)
const int kStayStrayDots = 10;      // a directory holding a "." or ".." where none belongs

// Says on standard error that `path` stays because of `cause` (a kStay
// constant), with the system's text for `reason` (from LastFailure; 0 for
// none). DOS: the same line on handle 2 without the system's text, which
// DOS does not give; standard output keeps its messages as they are.
void ReportStaying(int cause, const char* path, int reason);

// Says on standard error which host directory is the drive of `path`,
// before the drive question. DOS: nothing.
void ReportDrive(const char* path);

// Says on `stream` (standard error, or standard output for --help), after
// the usage screen, what the drive letters are on this platform. DOS:
// nothing.
void ReportDriveHint(int stream);

// Says on standard error, after the usage screen that refused it, that the
// word `word` is no option the program knows. One-sided: only where option
// words are strict is a word refused, and a Linux user must learn which;
// DOS shows the screen as it always has and says nothing.
void ReportUnknownOption(const char* word);

// Returns nonzero when `path`, as the platform resolves it, names the root
// of a drive (DOS: function 60h gives "X:\").
int IsDriveRoot(const char* path);

// What the platform's character set makes of the bytes at `text` (not at
// its NUL), looking no further than the NUL: the length in bytes of the
// whole character they begin, kPartialChar when the NUL comes before that
// character ends, kInvalidChar when the first byte begins no character.
// DOS: a lead byte of the 6300h table and the byte after it are one
// character. walker/characters.h builds every name rule on this.
int MeasureChar(const char* text);
const int kPartialChar = 0;
const int kInvalidChar = -1;

// Returns nonzero, after saying why on standard error, when names cannot be
// read in the platform's character set at all (a host locale whose encoding
// keeps state between characters). DOS: 0.
int CharacterSetRefused();

// Returns nonzero where option words are strict (the host): a word longer
// than "/" and one character that begins with "/" is refused rather than
// read as an option (it is a path: /mnt, /srv, /root, never /m, /s or /r),
// and an option the program does not know is a refusal, status 1. Returns
// 0 where only the character after the "/" counts (DOS: /mq is /m) and an
// unknown option shows the usage screen with status 0. Where they are
// strict, the host's conventional words --help and --version are read too;
// elsewhere they are directories like any word without a "/".
int StrictOptionWords();

// Returns nonzero where each directory word of the command line names one
// directory whatever bytes it holds (the host, whose shell has cut the
// words already: names hold blanks, commas and semicolons), and an empty
// word is refused like one without a drive. Returns 0 where the words are
// joined with ";" and the list split again at ";, ", as DOS splits its
// command tail. DOS's build sets ZORV_SPLITS_COMMAND_TAIL to 1, and the
// service is then an inline 0: the splitter's delimiters stay a constant
// the optimiser sees before it inlines across files (a service linked from
// platform/dos costs ZORV.EXE 16 bytes).
#ifndef ZORV_SPLITS_COMMAND_TAIL
#define ZORV_SPLITS_COMMAND_TAIL 0
#endif

#if ZORV_SPLITS_COMMAND_TAIL
inline int OneDirectoryPerWord() { return 0; }
#else
int OneDirectoryPerWord();
#endif

// Says on standard error, after the drive-name refusal, how to name the
// directory word `word` that has no drive (a relative or empty word, an rm
// option). One-sided: a Linux user types such words by habit; DOS says
// nothing.
void ReportNoDrive(const char* word);

// Returns nonzero when the platform's paths hold every component of the
// typed directory `path` ("X:" first) as it is spelt. DOS cuts a
// component to eight bytes before its dot and three after it, and at a
// second dot, so a longer one would name another entry; the host keeps
// long names.
int ComponentsFit(const char* path);

// Gives the listed directory `path` ("X:" first), in place, the spelling
// the platform's paths hold, before the core stores it. DOS raises its
// single-byte ASCII letters (by the character rule, so a second byte is
// never raised), as its own paths are upper case. The host keeps the
// spelling typed: it names the entry spelt so exactly, and shown paths
// can be pasted back.
void SpellListedPath(char* path);

// Returns nonzero when a key is waiting. Never blocks.
int KeyWaiting();

// Returns the next key's character (0 to 255), not echoed. An extended key
// gives 0 and then its second code.
int ReadKey();

// Returns the next key's character, echoed on the console.
int ReadKeyEcho();

// Returns nonzero when the last key read was no key at all but the end of
// input (a pipe or file used up): what it answered was nobody's choice.
// 0 where the end cannot be told from a key (DOS).
int KeyInputEnded();

const int kStdout = 1;
const int kStderr = 2;

// Writes message text (Shift-JIS, CP932) to `stream`; "\n" is a newline.
void WriteText(int stream, const char* text);

// Writes a path's bytes to `stream` as they are, never converted.
void WritePath(int stream, const char* path);

// Ends the program with `status`, flushing the console first.
[[noreturn]] void ProgramExit(int status);

#endif  // ZORV_PLATFORM_DOS_SERVICES_H_
