#include "platform/posix/entries/attribute_views.h"
#include "platform/posix/grow_array.h"

#include <stdlib.h>
#include <string.h>

namespace {

// One cleared attribute. A name is the same entry only in the same
// directory and with the same inode, so a file put in its place later is
// seen as it is.
struct View {
  dev_t dirDev;
  ino_t dirIno;
  dev_t dev;
  ino_t ino;
  char* name;  // owned
};

// A removal follows each clearing at once, so the list stays short.
struct {
  View* views;
  size_t viewCount;
  size_t viewCapacity;
} held = {nullptr, 0, 0};

View* Find(const struct stat& dir, const char* name) {
  for (size_t i = 0; i < held.viewCount; ++i) {
    View& view = held.views[i];
    if (view.dirDev == dir.st_dev && view.dirIno == dir.st_ino && strcmp(view.name, name) == 0) {
      return &view;
    }
  }
  return nullptr;
}

}  // namespace

int HaveViews() { return held.viewCount != 0; }

int ClearReadOnlyView(const struct stat& dir, const char* name, const struct stat& entry) {
  View* view = Find(dir, name);
  if (view == nullptr) {
    View* grown = static_cast<View*>(
        GrowArray(held.views, &held.viewCapacity, held.viewCount + 1, 4, sizeof(View)));
    if (grown == nullptr) return 1;
    held.views = grown;
    char* copy = strdup(name);
    if (copy == nullptr) return 1;
    view = &held.views[held.viewCount++];
    view->dirDev = dir.st_dev;
    view->dirIno = dir.st_ino;
    view->name = copy;
  }
  view->dev = entry.st_dev;
  view->ino = entry.st_ino;
  return 0;
}

int ReadOnlyCleared(const struct stat& dir, const char* name, const struct stat& entry) {
  const View* view = Find(dir, name);
  return view != nullptr && view->dev == entry.st_dev && view->ino == entry.st_ino;
}

int ForgetView(const struct stat& dir, const char* name) {
  View* view = Find(dir, name);
  if (view == nullptr) return 0;
  free(view->name);
  *view = held.views[--held.viewCount];
  return 1;
}
