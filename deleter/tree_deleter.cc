#include "deleter/tree_deleter.h"

#include <stdlib.h>
#include <string.h>

#include "deleter/messages.h"
#include "walker/characters.h"
#include "walker/owned_string.h"

// Prints "\n\a<path><text>" on standard output.
static void ReportPath(const char* path, const char* text) {
  WriteText(kStdout, kFailStart);
  WritePath(kStdout, path);
  WriteText(kStdout, text);
}

// What a directory's walk found, kept in its level marks: two flags, and
// what its search said when it found nothing at all.
const unsigned kKeptByChoice = 0x10;     // something below stays by the user's choice
const unsigned kReported = 0x20;         // something below stays; its cause is reported
const unsigned kSearchOutcome = 0xC0;    // one of the three below, or 0: entries found
const unsigned kSearchedNothing = 0x40;  // searched, and nothing matched
const unsigned kMissing = 0x80;          // no such directory (pendingReason)
const unsigned kUnsearchable = 0xC0;     // it could not be searched (pendingReason)

void TreeDeleter::ReportFailureFor(const char* path, const char* text, int cause, int reason) {
  ReportPath(path, text);
  ReportStaying(cause, path, reason);
  failed = 1;
}

#if ZORV_DEFERRED_DELETIONS
// A directory's removal handed on keeps its level's marks in its tag.
static unsigned long DirectoryTag(int holder, unsigned attr, unsigned marks) {
  return static_cast<unsigned long>(marks) << 32 | DeletionTag(holder, attr);
}
static unsigned TagMarks(unsigned long tag) { return static_cast<unsigned>(tag >> 32) & 0xFF; }
#endif

// What one collection learnt for the listed directory whose walk ended.
struct Collection {
  TreeDeleter* deleter;
  unsigned endedMarks;
};

unsigned TreeDeleter::DeletionFailedAt(void* context, const HandedOnFailure& failure) {
  Collection* collection = static_cast<Collection*>(context);
  TreeDeleter* self = collection->deleter;
  unsigned marks = kReported;
#if ZORV_DEFERRED_DELETIONS
  // A directory handed on stays as one removed at once would.
  int isDirectory = (failure.tag & kAttrDirectory) != 0;
  if (isDirectory) {
    marks = self->DirectoryStays(failure.path, TagMarks(failure.tag) | failure.below, 0,
                                 failure.reason);
  }
#else
  const int isDirectory = 0;
#endif
  if (!isDirectory) {
    self->ReportFailureFor(failure.path, kDeleteFailed, kStayNotDeleted, failure.reason);
  }
  // The level that held it is still open, unless the listed directory's
  // walk has ended; where the directory that held it was handed on too,
  // the marks go with what this returns to that directory's removal.
  int holder = TagHolder(failure.tag);
  if (!failure.holderOpen) {
    // Nothing to mark here.
  } else if (holder < self->LevelCount()) {
    self->MarkLevel(holder, marks);
  } else {
    collection->endedMarks |= marks;
  }
  if (!isDirectory) {
    SetAttributes(failure.path, failure.found, static_cast<unsigned>(failure.tag & 0xFF));
  }
  return marks;
}

unsigned TreeDeleter::Settle() {
  Collection collection = {this, 0};
  FinishDeletions(DeletionFailedAt, &collection);
  return collection.endedMarks;
}

TreeDeleter::TreeDeleter()
    : removeSubdirs(1),
      unconditional(0),
      removeTop(1),
      listed(nullptr),
      failed(0),
      pendingReason(0) {}

TreeDeleter::~TreeDeleter() { free(listed); }

int TreeDeleter::SetDirectories(const char* spec) {
  if (!TreeWalker::SetDirectories(spec)) return 0;
  listed = reinterpret_cast<uint8_t*>(AllocateOrExit(dirCount > 0 ? dirCount : 1));
  memset(listed, 0, dirCount);
  for (int i = 0; i < dirCount; ++i) {
    if (!NamesDriveRoot(dirs[i])) {
      // What is there before anything goes: a listed directory missing at
      // its turn that was there then went in this run (the same one named
      // again, in another spelling or through another drive, or inside an
      // earlier one), or on a host by another process: gone, not a
      // failure. Asked right after the root test, whose look a host may
      // take for it.
      unsigned attr = 0;
      if (GetAttributes(dirs[i], nullptr, &attr) == 0 && (attr & kAttrDirectory))
        listed[i] = kListedExisted;
      continue;
    }
    listed[i] = kListedRoot;
    ReportDrive(dirs[i]);
    WriteText(kStdout, kDriveQuestionStart);
    WritePath(kStdout, dirs[i]);
    WriteText(kStdout, kDriveQuestionEnd);
    int key = ReadKeyEcho();
    if (KeyInputEnded()) {
      // Nobody answered: nothing is deleted, and that is no choice.
      ReportStaying(kStayNoAnswer, dirs[i], 0);
      ProgramExit(1);
    }
    if (key != 'y' && key != 'Y') {
      WriteText(kStdout, kAborted);
      ProgramExit(0);
    }
  }
  return 1;
}

void TreeDeleter::Run() {
  // Under /m nothing waits on the read-only bit: where finding it costs a
  // call per entry, the platform may leave it out.
  if (unconditional) ReadOnlyDecidesNothing();
  for (int i = 0; i < dirCount; ++i) {
    unsigned marks = Walk(dirs[i]);
    // The listed directory's own files, before it goes or stays.
    marks |= Settle();
    if (!FinishListed(i, marks)) {
      ReportNotReached(i + 1);
      return;
    }
  }
}

// Returns 1 when nothing at all is found at `path`.
static int NamesNothing(const char* path) {
  unsigned attr;
  int result = GetAttributes(path, nullptr, &attr);
  return result == kFileNotFound || result == kPathNotFound;
}

int TreeDeleter::FinishListed(int index, unsigned bits) {
  const char* dir = dirs[index];
  int kept = !removeTop || IsRootListed(index);
  // Reported when it was found; never removed, and so it ends the run
  // unless it was to stay.
  if (bits & kWalkedDamaged) return kept;
  unsigned outcome = bits & kSearchOutcome;
  // Gone only when nothing at all is there now: a name that has become
  // ambiguous, or a link or a file in its place, stays a failure, as it
  // would be had it been so from the start.
  if (outcome == kMissing && (listed[index] & kListedExisted) && NamesNothing(dir)) return 1;
  // Only a root may hold nothing at all, not even "." and "..": any other
  // name that searched nothing (one ending in a backslash) named no
  // directory to empty, and none to remove.
  if (outcome == kSearchedNothing && !IsRootListed(index)) {
    ReportStaying(kStayNotFound, dir, 0);
    failed = 1;
    return kept;
  }
  if (kept) {
    if (outcome == kMissing) {
      ReportStaying(kStayNotFound, dir, pendingReason);
      failed = 1;
    } else {
      DirectoryStays(dir, bits, 1, 0);
    }
    return 1;
  }
  unsigned attr = 0;
  int result = GetAttributes(dir, nullptr, &attr);
  if (result != 0) {
    // Walked, and gone since: another process deleted it, nothing stays.
    int walked = (bits & kSearchOutcome) == 0;
    if (walked && (result == kFileNotFound || result == kPathNotFound)) return 1;
    ListedStays(dir, bits, LastFailure());
    return 0;
  }
  if ((attr & kAttrProtected) && SetAttributes(dir, nullptr, 0) != 0) {
    ReportFailureFor(dir, kAttributeChangeFailed, kStayAttributesKept, LastFailure());
    return 0;
  }
  if (RemoveDirectory(dir, nullptr) != 0) {
    int reason = LastFailure();
    // Only the directory bit is dropped: DOS refuses it in a set, and a
    // listed name that is a file keeps its read-only bit.
    SetAttributes(dir, nullptr, attr & ~kAttrDirectory);
    ListedStays(dir, bits, reason);
    return 0;
  }
  return 1;
}

void TreeDeleter::ListedStays(const char* path, unsigned bits, int reason) {
  if ((bits & kSearchOutcome) == kMissing) {
    ReportStaying(kStayNotFound, path, pendingReason);
    failed = 1;
    return;
  }
  DirectoryStays(path, bits, 0, reason);
}

unsigned TreeDeleter::DirectoryStays(const char* path, unsigned bits, int chosen, int reason) {
  // The cause is reported where it happened; the directories above it that
  // then stay are not reported again.
  if ((bits & kSearchOutcome) == kUnsearchable) {
    ReportStaying(kStayUnsearchable, path, pendingReason);
    failed = 1;
    return kReported;
  }
  if (bits & kReported) return kReported;
  if (chosen || (bits & kKeptByChoice)) return kKeptByChoice;
  ReportStaying(kStayNotRemoved, path, reason);
  failed = 1;
  return kReported;
}

void TreeDeleter::ReportNotReached(int index) {
  for (int i = index; i < dirCount; ++i) {
    ReportStaying(kStayNotReached, dirs[i], 0);
    failed = 1;
  }
}

void TreeDeleter::MarkLevel(int index, unsigned marks) {
  SetLevelMarks(index, LevelMarks(index) | marks);
}

void TreeDeleter::OnNothingFound(const char*, int result) {
  unsigned outcome = kSearchedNothing;
  if (result != kNoMoreFiles && result != kFileNotFound) {
    pendingReason = LastFailure();
    // A subdirectory that is missing went since its parent's search: gone,
    // and its removal says so. A listed one was never there.
    outcome = result == kPathNotFound ? kMissing : kUnsearchable;
  }
  MarkLevel(LevelCount() - 1, outcome);
}

void TreeDeleter::OnUnnamable(const char* dir, FindRecord*) {
  Settle();
  ReportStaying(kStayUnnamable, dir, 0);
  failed = 1;
  MarkLevel(LevelCount() - 1, kReported);
}

void TreeDeleter::DamagedStays(const char* dir, int cause) {
  Settle();
  ReportStaying(cause, dir, 0);
  failed = 1;
  if (LevelCount() > 1) MarkLevel(LevelCount() - 2, kReported);
}

void TreeDeleter::OnNotADirectory(const char* dir) { DamagedStays(dir, kStayNotADirectory); }

void TreeDeleter::OnStrayDots(const char* dir) { DamagedStays(dir, kStayStrayDots); }

void TreeDeleter::OnFile(const char* path, FindRecord* entry) {
  unsigned attr = entry->attribute;
  // Most files are normal: nothing to ask and nothing to change, so the
  // deletion is the one call, as RemoveEntry would make it.
  if (attr & kAttrProtected) {
    RemoveProtectedFile(path, entry);
  } else if (DeleteFileSoon(path, entry, DeletionTag(LevelCount() - 1, attr)) != 0) {
    FileNotDeleted(path, entry, LastFailure());
  }
}

void TreeDeleter::RemoveProtectedFile(const char* path, FindRecord* entry) {
  RemoveEntry(path, entry, 0);
}

int TreeDeleter::RemoveSubdirectorySoon(const char* path, FindRecord* entry) {
#if ZORV_DEFERRED_DELETIONS
  // Only where nothing is to be changed or said first: a protected bit to
  // clear, or a search that found nothing, goes the way of RemoveEntry.
  unsigned attr = entry->attribute;
  int level = LevelCount() - 1;
  unsigned marks = LevelMarks(level);
  if ((attr & kAttrProtected) || (marks & kSearchOutcome)) return 0;
  return RemoveDirectorySoon(path, entry, DirectoryTag(level - 1, attr, marks)) == 0;
#else
  (void)path;
  (void)entry;
  return 0;
#endif
}

void TreeDeleter::OnLeaveDirectory(const char* path, FindRecord* entry) {
  // Its removal goes after its files where it can, and the walk goes on.
  if (removeSubdirs && RemoveSubdirectorySoon(path, entry)) return;
  // Its files, before it goes or its marks are read.
  Settle();
  if (removeSubdirs) {
    RemoveEntry(path, entry, 1);
  } else {
    int level = LevelCount() - 1;
    unsigned marks = LevelMarks(level);
    if ((marks & kSearchOutcome) == kMissing) {
      // Its parent's search returned it, its own search found no such
      // directory: gone since, or there and out of the search's reach (a
      // directory DOS cannot enter). Only what is gone stays by nobody's
      // failure; /s keeps what it was asked to keep, not what it could not
      // reach.
      unsigned attr = 0;
      int result = GetAttributes(path, entry, &attr);
      if (result == kFileNotFound || result == kPathNotFound) return;
      marks = (marks & ~kSearchOutcome) | kUnsearchable;
    }
    MarkLevel(level - 1, DirectoryStays(path, marks, 1, 0));
  }
}

void TreeDeleter::OnKey(int key) {
  if (key == 'q' || key == 'Q') {
    Settle();
    WriteText(kStdout, kAborted);
    ProgramExit(0);
  }
}

int TreeDeleter::ConfirmProtectedFile(const char* path, unsigned attr) {
  // Failures of the files before come before the question, and C ends
  // the program with nothing on its way.
  if (attr & kAttrProtected) Settle();
  int asked = 0;
  if (attr & kAttrHidden) {
    ReportPath(path, kPromptSubject);
    WriteText(kStdout, kPromptHidden);
    asked = 1;
  }
  if (attr & kAttrReadOnly) {
    if (!asked) ReportPath(path, kPromptSubject);
    WriteText(kStdout, kPromptReadOnly);
    asked = 1;
  }
  if (attr & kAttrSystem) {
    if (!asked) ReportPath(path, kPromptSubject);
    WriteText(kStdout, kPromptSystem);
    asked = 1;
  }
  if (!asked) return 1;
  WriteText(kStdout, kPromptQuestion);
  switch (ReadKeyEcho()) {
    case 'Y':
    case 'y':
      return 1;
    case 'M':
    case 'm':
      unconditional = 1;
      ReadOnlyDecidesNothing();
      return 1;
    case 'C':
    case 'c':
      ProgramExit(0);
    default:
      WriteText(kStdout, kNotDeleted);
      return KeyInputEnded() ? -1 : 0;
  }
}

void TreeDeleter::RemoveEntry(const char* path, FindRecord* entry, int isDirectory) {
  unsigned attr = entry->attribute;
  // A subdirectory's own level is the deepest while it is left; a file's
  // holder is the deepest.
  int holder = LevelCount() - (isDirectory ? 2 : 1);
  if (!isDirectory && !unconditional) {
    int verdict = ConfirmProtectedFile(path, attr);
    if (verdict == 0) {
      MarkLevel(holder, kKeptByChoice);
      return;
    }
    if (verdict < 0) {
      ReportStaying(kStayNoAnswer, path, 0);
      failed = 1;
      MarkLevel(holder, kReported);
      return;
    }
  }
  if ((attr & kAttrProtected) && SetAttributes(path, entry, 0) != 0) {
    int reason = LastFailure();
    Settle();
    ReportFailureFor(path, kAttributeChangeFailed, kStayAttributesKept, reason);
    MarkLevel(holder, kReported);
    return;
  }
  if (isDirectory) {
    if (RemoveDirectory(path, entry) != 0) {
      int reason = LastFailure();
      SetAttributes(path, entry, attr & ~kAttrDirectory);
      MarkLevel(holder, DirectoryStays(path, LevelMarks(holder + 1), 0, reason));
    }
    return;
  }
  if (DeleteFileSoon(path, entry, DeletionTag(holder, attr)) != 0)
    FileNotDeleted(path, entry, LastFailure());
}

void TreeDeleter::FileNotDeleted(const char* path, const FindRecord* entry, int reason) {
  // The deletions handed on before it are reported before it.
  Settle();
  ReportFailureFor(path, kDeleteFailed, kStayNotDeleted, reason);
  MarkLevel(LevelCount() - 1, kReported);
  SetAttributes(path, entry, entry->attribute);
}
