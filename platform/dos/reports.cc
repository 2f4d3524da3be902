// Why an entry stays, on standard error (handle 2), one line each, without
// the system's text, which DOS does not give: so a person sees why the
// status is 1, while standard output keeps its messages as they are.
#include "deleter/stay_causes.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

int LastFailure() { return 0; }

void ReportStaying(int cause, const char* path, int) {
  StartReportLine();
  WriteText(kStderr, "zorv: ");
  WritePath(kStderr, path);
  // A bare drive ("D:") ends in its colon: no second one.
  WriteText(kStderr, path[0] != '\0' && path[1] == ':' && path[2] == '\0' ? " " : ": ");
  WriteText(kStderr, StayCauseText(cause));
  WriteText(kStderr, "\n");
}

// DOS's drives are its own: there is no other name to give.
void ReportDrive(const char*) {}

void ReportDriveHint(int) {}

void ReportUnknownOption(const char*) {}

void ReportNoDrive(const char*) {}
