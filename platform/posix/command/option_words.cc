#include "platform/dos_services.h"

// A word that begins with "/" and goes on is a Linux path (/mnt/backup,
// /mnt, /root): taking it as /m or /r would delete what nobody asked for.
int StrictOptionWords() { return 1; }

// Host names are as long as the file system allows.
int ComponentsFit(const char*) { return 1; }

// The spelling typed names its entry exactly, and is the one shown.
void SpellListedPath(char*) {}

// The shell has made each word one argument: "c:/My Documents" is one
// directory, and an empty word names none.
int OneDirectoryPerWord() { return 1; }
