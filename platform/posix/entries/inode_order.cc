// A large directory's snapshot put in inode order: an index of the records
// is sorted, and the records copied once in its order.
#include "platform/posix/entries/inode_order.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "platform/posix/grow_array.h"

namespace {

struct InodeNote {
  uint64_t ino;
  size_t place;
};

// The notes of the snapshot being read: one search reads at a time, on the
// walk's thread.
InodeNote* notes = nullptr;
size_t noteCount = 0;
size_t noteCapacity = 0;
int notesLost = 0;

// Notes kept between snapshots: a large directory's are given back.
const size_t kKeptNotes = kInodeOrderFrom;

void DropNotes() {
  free(notes);
  notes = nullptr;
  noteCount = 0;
  noteCapacity = 0;
}

}  // namespace

void StartInodeNotes() {
  if (noteCapacity > kKeptNotes) DropNotes();
  noteCount = 0;
  notesLost = 0;
}

void NoteInode(size_t place, uint64_t ino) {
  if (notesLost) return;
  InodeNote* grown = static_cast<InodeNote*>(
      GrowArray(notes, &noteCapacity, noteCount + 1, 64, sizeof(InodeNote)));
  if (grown == nullptr) {
    // The order is a saving, never a need.
    notesLost = 1;
    return;
  }
  notes = grown;
  notes[noteCount].ino = ino;
  notes[noteCount].place = place;
  ++noteCount;
}

void OrderByInode(char** snapshot, size_t* capacity, size_t used) {
  if (notesLost || noteCount < kInodeOrderFrom) return;
  char* ordered = static_cast<char*>(malloc(used));
  if (ordered == nullptr) return;
  // Records before the first noted one (the made-up "." and "..") keep
  // their place; the noted ones run from there to the end.
  size_t start = notes[0].place;
  memcpy(ordered, *snapshot, start);
  // Sorted in place; equal inodes (hard links) keep the listing's order
  // between them, so one listing always gives one order.
  std::sort(notes, notes + noteCount, [](const InodeNote& a, const InodeNote& b) {
    return a.ino != b.ino ? a.ino < b.ino : a.place < b.place;
  });
  size_t at = start;
  for (size_t i = 0; i < noteCount; ++i) {
    const char* record = *snapshot + notes[i].place;
    size_t length = strlen(record + 1) + 2;
    memcpy(ordered + at, record, length);
    at += length;
  }
  free(*snapshot);
  *snapshot = ordered;
  *capacity = used;
  DropNotes();
}
