// Reports of what stays, and of which directory a drive is, belong to the
// host's standard error. On DOS, standard output keeps the silence of the
// original messages and nothing else is said.
#include "platform/dos_services.h"

int LastFailure() { return 0; }

void ReportStaying(int, const char*, int) {}

void ReportDrive(const char*) {}
