// Host-only hints after a refused word, beside the ReportNoDrive of
// platform/dos_services.h: how a Linux user names the directory meant.
#ifndef ZORV_PLATFORM_POSIX_COMMAND_ARGUMENT_HINT_H_
#define ZORV_PLATFORM_POSIX_COMMAND_ARGUMENT_HINT_H_

// Says, after the line that refused `word` as an option, how to name the
// directory the absolute path `word` (/tmp/x) names; nothing for a word
// that names no directory below "/" (/mq, /, /none).
void ReportPathWord(const char* word);

// Writes " (C: は /start/dir です)" on standard error for the drive
// `letter`, when its directory can be named; shared with the line of a
// listed directory not found (host_report.cc, where it is defined).
void WriteDriveDirectory(char letter);

#endif  // ZORV_PLATFORM_POSIX_COMMAND_ARGUMENT_HINT_H_
