// A large directory's snapshot put in inode order. Where a file system
// lists a directory in an order of its own (ext4's hashed directories),
// unlinking in that order touches inode table blocks at random; unlinking
// in inode-number order walks them once.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_INODE_ORDER_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_INODE_ORDER_H_

#include <stddef.h>
#include <stdint.h>

// Below this many listed names the listing's order is kept: the sort would
// cost more than the order saves.
static const size_t kInodeOrderFrom = 256;

// Forgets the inodes noted for an earlier snapshot.
void StartInodeNotes();

// Notes that the record at `place` of the snapshot being read names inode
// `ino`. Where memory is short the notes stop, and the listing's order
// stays.
void NoteInode(size_t place, uint64_t ino);

// Puts the noted records of `*snapshot` (`used` bytes, records of a type
// byte, a name and its NUL) in inode order when there are at least
// kInodeOrderFrom of them; records before the first noted stay first.
// `*snapshot` and `*capacity` may change to a new block of exactly `used`
// bytes. Where memory is short the listing's order stays.
void OrderByInode(char** snapshot, size_t* capacity, size_t used);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_INODE_ORDER_H_
