#include "platform/dos/entry_name.h"
#include "platform/dos_services.h"
#include "walker/characters.h"

// DOS has always read only the character after the "/": /mq is /m.
int StrictOptionWords() { return 0; }

int ComponentsFit(const char* path) { return FitsEightDotThree(path); }

// DOS's paths are upper case.
void SpellListedPath(char* path) { RaiseAsciiLetters(path); }
