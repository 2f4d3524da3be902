// ReportStaying and ReportDrive: what a Linux user must know and DOS never
// said, one line each on standard error. The texts are UTF-8 here and CP932
// in the binary (this file is compiled like the core), converted to the
// locale's character set on the way out like every message.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/console_stream.h"
#include "platform/posix/drive_map.h"
#include "platform/posix/host_failure.h"
#include "platform/posix/host_report.h"
#include "platform/stay_causes.h"

// Writes ": " and the system's text for `reason`, if there is one.
static void WriteReason(int reason) {
  if (reason == 0) return;
  WriteText(kStderr, ": ");
  if (reason == kAmbiguousName) {
    WriteText(kStderr, "大文字と小文字だけが違う名前が複数あります");
  } else if (reason == kUnmappedDrive) {
    WriteText(kStderr, "ドライブがディレクトリに割り当てられていません");
  } else if (reason == kMountPoint) {
    WriteText(kStderr, "別のファイルシステムのマウントポイントです");
  } else if (reason == kDriveRoot) {
    WriteText(kStderr, "ドライブのルートです");
  } else {
    // The C library's own words, as the host's other tools print them.
    const char* text = strerror(reason);
    ConsoleAppend(kStderr, text, strlen(text));
    ConsoleEndMessage(kStderr);
  }
}

void ReportStaying(int cause, const char* path, int reason) {
  WriteText(kStderr, "\nzorv: ");
  WritePath(kStderr, path);
  WriteText(kStderr, ": ");
  WriteText(kStderr, StayCauseText(cause));
  WriteReason(reason);
}

void ReportDrive(const char* path) {
  char letter[3] = {path[0], ':', '\0'};
  if (letter[0] >= 'a' && letter[0] <= 'z') letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
  WriteText(kStderr, "\nzorv: ドライブ ");
  WritePath(kStderr, letter);
  int fd = DriveRootFd(letter[0]);
  char link[40];
  char dir[PATH_MAX + 1];
  ssize_t length = -1;
  if (fd >= 0) {
    // The directory actually opened, as the kernel names it now.
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    length = readlink(link, dir, PATH_MAX);
  }
  if (fd < 0) {
    WriteText(kStderr, " はどのディレクトリにも割り当てられていません");
    return;
  }
  if (length <= 0) {
    // No /proc to name it by: the drive is there, its name is not known.
    WriteText(kStderr, " は割り当て済みです (ディレクトリ名は不明)");
    return;
  }
  dir[length] = '\0';
  WriteText(kStderr, " は ");
  WritePath(kStderr, dir);
  WriteText(kStderr, " です");
}

// Said once, before anything is read as a name.
void ReportStatefulCharset(const char* charset) {
  WriteText(kStderr, "\nzorv: ロケールの文字コード ");
  WritePath(kStderr, charset);
  WriteText(kStderr,
            " はシフト状態を持つため、名前を正しく読めません。"
            "UTF-8 か Shift-JIS のロケールで実行してください");
}
