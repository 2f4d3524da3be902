// ReportNoDrive and ReportPathWord: after a Linux user's word is refused
// (node_modules, ./x, /tmp/x, -rf), one line on standard error says how
// to name that directory, with a command that can be pasted back into
// bash: every word in it quoted as bash needs. Where no command would name
// exactly the directory the word names (a control character shown in
// another form, a backslash, which zorv reads as a separator, a wildcard,
// a "." or ".." as the last name), the line says only how names are
// written. The texts are UTF-8 here and CP932 in the binary, like
// host_report.cc's.
#include "platform/posix/command/argument_hint.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos_services.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/host_texts.h"
#include "platform/posix/console/shown_path.h"
#include "platform/posix/names/drive_map.h"

namespace {

// The drive a hint maps to a host directory: any letter would do, and C:
// is already the start directory.
const char* const kHintDrive = "ZORV_DRIVE_D=";
const char* const kHintDriveLetter = "d:";

// Bytes bash reads as themselves anywhere in a word.
int StandsUnquoted(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    return 1;
  return byte != '\0' && strchr("_-./:,@%+=", byte) != nullptr;
}

void CompareShown(void* context, const char* bytes, size_t length, int) {
  std::string* shown = static_cast<std::string*>(context);
  shown->append(bytes, length);
}

// Returns nonzero when `text` is shown as its own bytes: a pasted copy
// then names what it names.
int ShownAsItIs(const char* text) {
  std::string shown;
  ShowPath(text, CompareShown, &shown);
  return shown == text;
}

// Returns nonzero when `name`, typed after a drive, names the host entry
// spelt so: zorv reads a backslash as a separator and refuses a wildcard.
int TypesAsItIs(const std::string& name) {
  return name.find_first_of("\\*?") == std::string::npos && ShownAsItIs(name.c_str());
}

// Writes `word` as bash reads it back: as it is when every byte stands
// unquoted, else in single quotes, each "'" written as '\''.
void WriteShellWord(const std::string& word) {
  int plain = !word.empty();
  for (unsigned char byte : word) plain = plain && StandsUnquoted(byte);
  if (plain) {
    WritePath(kStderr, word.c_str());
    return;
  }
  std::string quoted = "'";
  for (char byte : word) {
    if (byte == '\'') {
      quoted += "'\\''";
    } else {
      quoted += byte;
    }
  }
  quoted += "'";
  WritePath(kStderr, quoted.c_str());
}

// Returns nonzero when C: is the directory zorv was started in.
int DriveCIsStart() {
  int fd = DriveRootFd('c');
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && IsStartDirectory(st.st_dev, st.st_ino);
}

void BeginHint() {
  ConsoleBeginLine();
  WriteText(kStderr, "zorv: ");
}

void EndHint() {
  WriteText(kStderr, "\n");
  ConsoleEndLine();
}

// The line for a word no command can name exactly.
void HintNamesHaveDrives(const char* word) {
  BeginHint();
  if (word[0] == '\0') {
    WriteText(kStderr, kHintEmptyWordText);
  } else {
    WritePath(kStderr, word);
    WriteText(kStderr, ": ");
  }
  WriteText(kStderr, kHintNameWithDriveText);
  WriteDriveDirectory('c');
  EndHint();
}

// Returns nonzero for an option word rm takes: -r, -rf, -fR, --force, ...
int IsRmOption(const char* word) {
  if (word[0] != '-' || word[1] == '\0') return 0;
  if (word[1] == '-') {
    const char* const kLong[] = {"--recursive", "--force", "--interactive", "--verbose", "--dir"};
    for (const char* known : kLong) {
      if (strcmp(word, known) == 0) return 1;
    }
    return 0;
  }
  for (const char* at = word + 1; *at != '\0'; ++at) {
    if (strchr("rRfiIdv", *at) == nullptr) return 0;
  }
  return 1;
}

// Returns the names of the relative `word`, "." and empty ones left out,
// joined with "/"; empty when one is ".." (only the kernel knows where
// that leads) or none is left.
std::string NamesBelow(const char* word) {
  std::string names;
  const char* at = word;
  while (*at != '\0') {
    const char* end = strchr(at, '/');
    if (end == nullptr) end = at + strlen(at);
    std::string name(at, static_cast<size_t>(end - at));
    if (name == "..") return std::string();
    if (!name.empty() && name != ".") {
      if (!names.empty()) names += '/';
      names += name;
    }
    at = *end == '/' ? end + 1 : end;
  }
  return names;
}

// The line for the absolute host path `path` (the word, or the start
// directory joined to it): a drive mapped to its parent names it, or, for
// a directory right below "/" (a drive is never to be "/"), a drive mapped
// to the directory itself empties it, since a drive's root stays.
void HintAbsolute(const char* word, const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.rfind('/');
  std::string name = trimmed.substr(slash + 1);
  std::string parent = trimmed.substr(0, slash);
  char resolved[PATH_MAX];
  if (realpath(parent.empty() ? "/" : parent.c_str(), resolved) != nullptr) parent = resolved;
  int belowRoot = parent.find_first_not_of('/') == std::string::npos;
  std::string drive = belowRoot ? trimmed : parent;
  // A directory that is "/" through a link would make the drive "/".
  int driveIsRoot =
      belowRoot && realpath(trimmed.c_str(), resolved) != nullptr && strcmp(resolved, "/") == 0;
  if (name.empty() || name == "." || name == ".." || driveIsRoot || !TypesAsItIs(name) ||
      !ShownAsItIs(drive.c_str())) {
    HintNamesHaveDrives(word);
    return;
  }
  BeginHint();
  WritePath(kStderr, trimmed.c_str());
  if (belowRoot) {
    WriteText(kStderr, kHintDriveItselfText);
  } else {
    WriteText(kStderr, kHintDriveParentText);
  }
  WritePath(kStderr, kHintDrive);
  WriteShellWord(drive);
  WriteText(kStderr, " zorv ");
  WriteShellWord(belowRoot ? std::string(kHintDriveLetter)
                           : std::string(kHintDriveLetter) + "/" + name);
  EndHint();
}

}  // namespace

void ReportNoDrive(const char* word) {
  if (IsRmOption(word)) {
    BeginHint();
    WritePath(kStderr, word);
    WriteText(kStderr, kHintRmOptionText);
    EndHint();
    return;
  }
  if (word[0] == '\0') {
    HintNamesHaveDrives(word);
    return;
  }
  std::string names = NamesBelow(word);
  if (!names.empty() && DriveCIsStart()) {
    if (!TypesAsItIs(names)) {
      HintNamesHaveDrives(word);
      return;
    }
    BeginHint();
    WriteText(kStderr, kHintNameWithDriveText);
    WriteDriveDirectory('c');
    WriteText(kStderr, ": zorv ");
    WriteShellWord("c:/" + names);
    EndHint();
    return;
  }
  char start[PATH_MAX];
  if (getcwd(start, sizeof start) == nullptr) {
    HintNamesHaveDrives(word);
    return;
  }
  HintAbsolute(word, std::string(start) + "/" + word);
}

void ReportPathWord(const char* word) {
  // A word that names no directory is more likely a mistyped option (/mq);
  // "/" alone is no directory a drive could name.
  struct stat st;
  if (word[0] == '/' && word[strspn(word, "/")] != '\0' && stat(word, &st) == 0 &&
      S_ISDIR(st.st_mode))
    HintAbsolute(word, word);
}
