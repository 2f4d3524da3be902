#include "deleter/tree_deleter.h"

#include <stdlib.h>
#include <string.h>

#include "deleter/messages.h"
#include "walker/name_bytes.h"
#include "walker/owned_string.h"

// Prints "\n\a<path><text>" on standard output.
static void ReportPath(const char* path, const char* text) {
  WriteText(kStdout, kFailStart);
  WritePath(kStdout, path);
  WriteText(kStdout, text);
}

// A bare drive (C:) searches its root; any other spelling of a root (C:\.,
// C:\TMP\..) counts only as the platform resolves it. A name that still
// ends in a backslash is searched as it is and matches nothing.
static int NamesDriveRoot(LeadBytes* lead, const char* dir) {
  if (strlen(dir) == 2) return 1;
  if (EndsWithBackslash(lead, dir)) return 0;
  return IsDriveRoot(dir) != 0;
}

TreeDeleter::TreeDeleter()
    : removeSubdirs(1), unconditional(0), removeTop(1), rootListed(nullptr), failed(0) {}

TreeDeleter::~TreeDeleter() { free(rootListed); }

int TreeDeleter::SetDirectories(const char* spec) {
  if (!TreeWalker::SetDirectories(spec)) return 0;
  rootListed = reinterpret_cast<uint8_t*>(AllocateOrExit(dirCount > 0 ? dirCount : 1));
  memset(rootListed, 0, dirCount);
  for (int i = 0; i < dirCount; ++i) {
    if (!NamesDriveRoot(&leadBytes, dirs[i])) continue;
    rootListed[i] = 1;
    WriteText(kStdout, kDriveQuestionStart);
    WritePath(kStdout, dirs[i]);
    WriteText(kStdout, kDriveQuestionEnd);
    int key = ReadKeyEcho();
    if (key != 'y' && key != 'Y') {
      WriteText(kStdout, kAborted);
      ProgramExit(0);
    }
  }
  return 1;
}

void TreeDeleter::Run() {
  for (int i = 0; i < dirCount; ++i) {
    const char* dir = dirs[i];
    Walk(dir);
    if (!removeTop || IsRootListed(i)) continue;
    unsigned attr = 0;
    if (GetAttributes(dir, &attr) != 0) {
      failed = 1;
      return;
    }
    if ((attr & kAttrProtected) && SetAttributes(dir, 0) != 0) {
      ReportPath(dir, kAttributeChangeFailed);
      failed = 1;
      return;
    }
    if (RemoveDirectory(dir) != 0) {
      // Only the directory bit is dropped: DOS refuses it in a set, and a
      // listed name that is a file keeps its read-only bit.
      SetAttributes(dir, attr & ~kAttrDirectory);
      failed = 1;
      return;
    }
  }
}

void TreeDeleter::OnFile(const char* path, FindRecord* entry) { RemoveEntry(path, entry, 0); }

void TreeDeleter::OnLeaveDirectory(const char* path, FindRecord* entry) {
  if (removeSubdirs) RemoveEntry(path, entry, 1);
}

void TreeDeleter::OnKey(int key) {
  if (key == 'q' || key == 'Q') {
    WriteText(kStdout, kAborted);
    ProgramExit(0);
  }
}

int TreeDeleter::ConfirmProtectedFile(const char* path, unsigned attr) {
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
      return 1;
    case 'C':
    case 'c':
      ProgramExit(0);
    default:
      WriteText(kStdout, kNotDeleted);
      return 0;
  }
}

void TreeDeleter::RemoveEntry(const char* path, FindRecord* entry, int isDirectory) {
  unsigned attr = entry->attribute;
  if (!isDirectory && !unconditional && !ConfirmProtectedFile(path, attr)) return;
  if ((attr & kAttrProtected) && SetAttributes(path, 0) != 0) {
    ReportPath(path, kAttributeChangeFailed);
    failed = 1;
    return;
  }
  if (isDirectory) {
    // A subdirectory that still holds a kept file simply stays.
    if (RemoveDirectory(path) != 0) SetAttributes(path, attr & ~kAttrDirectory);
    return;
  }
  if (DeleteFile(path) != 0) {
    ReportPath(path, kDeleteFailed);
    failed = 1;
    SetAttributes(path, attr);
  }
}
