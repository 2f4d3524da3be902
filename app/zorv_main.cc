#include "app/zorv_main.h"

#include <stdlib.h>
#include <string.h>

#include "app/usage.h"
#include "deleter/tree_deleter.h"
#include "platform/dos_services.h"
#include "walker/characters.h"
#include "walker/owned_string.h"
#include "walker/token_splitter.h"

static const char* const kDefaultPatterns = "*.*;*";

// Sets the option named by `arg` ("/m", "/S", ...) on `deleter`. Where
// option words are strict, a longer word (a host path such as /mnt) and an
// unknown option show the usage screen as a refusal; elsewhere only the
// second character counts, and an unknown option only shows the screen.
static void ApplyOption(const char* arg, TreeDeleter* deleter) {
  int strict = StrictOptionWords();
  if (arg[1] != '\0' && arg[2] != '\0' && strict) ShowUsage(1);
  switch (arg[1]) {
    case 'm':
    case 'M':
      deleter->unconditional = 1;
      break;
    case 's':
    case 'S':
      deleter->removeSubdirs = 0;
      break;
    case 'r':
    case 'R':
      deleter->removeTop = 0;
      break;
    default:
      ShowUsage(strict);
  }
}

// Returns 1 when `list` holds "*" or "?". A wildcard would let the
// system's search pick a directory the user never named; neither byte can
// be the second byte of a double-byte character.
static int HoldsWildcard(const char* list) {
  for (; *list != '\0'; ++list) {
    if (*list == '*' || *list == '?') return 1;
  }
  return 0;
}

// Returns 1 when a directory of `list` could be read as another name: it
// ends inside a character (the walk joins a backslash and a pattern to it,
// and that backslash would become its last byte), a byte that begins no
// character stands before a backslash or a letter, which another reading
// of that byte would take in, or the platform would cut a component of it
// (DOS: to 8.3). Any such reading could name an entry the user never typed.
static int ReadsTwoWays(const char* list) {
  char own[2];
  TokenSplitter splitter(list, DirectoryDelimiters(list, own));
  while (const char* token = splitter.Next()) {
    if (!ReadsOneWay(token)) return 1;
    // A component the platform would cut names another entry; a token
    // without its drive colon is refused as a bad drive instead.
    if (token[0] != '\0' && token[1] == ':' && !ComponentsFit(token)) return 1;
  }
  return 0;
}

// Returns 1 when `arg` is spelt exactly `word`.
static int IsWord(const char* arg, const char* word) {
  while (*arg == *word && *word != '\0') ++arg, ++word;
  return *arg == *word;
}

// Acts on --help or --version, the first of them, wherever it stands and
// before any word is read as a directory, as the host's other programs do:
// nothing is deleted. A bare word is no directory there (it has no drive),
// so no directory is lost to them. Then refuses the first option word the
// program does not know, naming it (ApplyOption would refuse it too, but
// without the word).
static void ActOnConventionWords(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (IsWord(argv[i], "--help")) ShowHelp();
    if (IsWord(argv[i], "--version")) ShowVersion();
  }
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '/') continue;
    char letter = arg[1] | 0x20;
    int known =
        arg[1] != '\0' && arg[2] == '\0' && (letter == 'm' || letter == 's' || letter == 'r');
    if (!known) RefuseOption(arg);
  }
}

// Returns the byte the directory words are joined with where each word is
// one directory: ";" when no word holds it, else the first byte none
// holds, so that splitting the list gives back the words exactly; 0 when a
// word is empty (it names nothing) or every byte is held.
static char JoiningByte(int argc, char** argv) {
  unsigned char held[256] = {0};
  for (int i = 1; i < argc; ++i) {
    const unsigned char* word = reinterpret_cast<const unsigned char*>(argv[i]);
    if (word[0] == '/') continue;
    if (word[0] == '\0') return '\0';
    for (; *word != '\0'; ++word) held[*word] = 1;
  }
  if (!held[static_cast<unsigned char>(';')]) return ';';
  for (unsigned byte = 1; byte < 256; ++byte) {
    // A wildcard byte would refuse the list as a wildcard.
    if (!held[byte] && byte != '*' && byte != '?') return static_cast<char>(byte);
  }
  return '\0';
}

// Returns the first directory word without a drive (empty, or without a
// colon as its second byte), or null.
static const char* WordWithoutDrive(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (word[0] != '/' && (word[0] == '\0' || word[1] != ':')) return word;
  }
  return nullptr;
}

int ZorvMain(int argc, char** argv) {
  if (argc < 2) ShowUsage(0);
  // DOS takes both words as directories, as it always has.
  if (StrictOptionWords()) ActOnConventionWords(argc, argv);
  if (CharacterSetRefused()) return 1;
  // Room for every argument with its ";": a list cut short could name a
  // different directory that exists.
  size_t listSize = 1;
  for (int i = 1; i < argc; ++i) listSize += 1 + strlen(argv[i]);
  char* dirList = AllocateOrExit(listSize);
  dirList[0] = '\0';
  // Each argument goes on at the list's end: thousands of them on a host
  // command line must not cost a scan of the list each.
  char* listEnd = dirList;
  // DOS splits the list at ";, " as it splits its command tail; a host word
  // is one directory whatever it holds.
  char joiner = ';';
  int wordRefused = 0;
  if (OneDirectoryPerWord()) {
    joiner = JoiningByte(argc, argv);
    wordRefused = joiner == '\0';
    if (wordRefused) joiner = ';';
  }

  int status = 0;
  {
    TreeDeleter deleter;
    for (int i = 1; i < argc; ++i) {
      if (argv[i][0] == '/') {
        ApplyOption(argv[i], &deleter);
      } else {
        *listEnd++ = joiner;
        for (const char* at = argv[i]; (*listEnd = *at) != '\0'; ++at) ++listEnd;
      }
    }
    if (!deleter.SetPatterns(kDefaultPatterns) || HoldsWildcard(dirList) || ReadsTwoWays(dirList)) {
      WriteText(kStdout, "\n\aファイル名の指定が不正です");
      status = 1;
    } else if (wordRefused || !deleter.SetDirectories(dirList)) {
      WriteText(kStdout, "\n\aドライブ名の指定が不正です");
      status = 1;
      if (OneDirectoryPerWord()) {
        const char* word = WordWithoutDrive(argc, argv);
        if (word != nullptr) ReportNoDrive(word);
      }
    } else {
      deleter.Run();
      status = deleter.Failed();
    }
  }
  free(dirList);
  return status;
}
