// The walk's one path: the listed directory, then "\name" for each open
// level, and for a moment a search pattern. Every open level's path is a
// prefix of it, so no level keeps a copy; it grows geometrically, so the
// walk's cost for paths is linear in the deepest path.
#ifndef ZORV_WALKER_PATH_BUFFER_H_
#define ZORV_WALKER_PATH_BUFFER_H_

#include <stddef.h>

#include "platform/dos_services.h"

class PathBuffer {
 public:
  PathBuffer() : text(nullptr), length(0), capacity(0) {}
  // Not virtual: owned by the walker, never derived from.
  ~PathBuffer();

  // Returns the path, NUL-terminated; valid until the next Append.
  const char* Text() const { return text; }
  // Returns the path's length in bytes.
  size_t Length() const { return length; }

  // Appends `count` bytes of `bytes` (which must not point into the
  // buffer); never returns when memory runs out.
  void Append(const char* bytes, size_t count);
  // Appends a backslash and the `count` bytes of `name`; never returns when
  // memory runs out.
  void AppendName(const char* name, size_t count);
  // Cuts the path back to its first `newLength` bytes (at most Length()).
  void Truncate(size_t newLength);
  // Makes room after the path for a backslash, a name of kMaxNameLength
  // bytes and the NUL, which PutName writes there; never returns when
  // memory runs out.
  void ReserveName() { Reserve(length + kMaxNameLength + 2); }
  // Writes a backslash and the name in `field`, a find record's name field
  // (the bytes up to its NUL, at most kMaxNameLength), after the path, into
  // the room ReserveName made: Text() then names the entry, and Length()
  // stays the directory's (an 8.3 field is copied whole, unmeasured). The
  // walk's way with a file, which CutName takes back.
  void PutName(const char* field);
  // Ends the path at `dirLength` again, its length before PutName.
  void CutName(size_t dirLength) { text[dirLength] = '\0'; }

 private:
  // Makes room for `needed` bytes, the NUL's included (a `needed` that is
  // not above Length() wrapped around); never returns when memory runs out.
  void Reserve(size_t needed);

  PathBuffer(const PathBuffer&) = delete;
  PathBuffer& operator=(const PathBuffer&) = delete;

  char* text;
  size_t length;
  size_t capacity;  // bytes allocated, the NUL's included
};

#endif  // ZORV_WALKER_PATH_BUFFER_H_
