// Host-only lines on standard error, beside the ReportStaying and
// ReportDrive of platform/dos_services.h. Each is one line of its own.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_HOST_REPORT_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_HOST_REPORT_H_

// Says that names cannot be read in the locale's character set `charset`.
void ReportStatefulCharset(const char* charset);

// Says that standard output could not be written, with the system's text
// for `error` (an errno value).
void ReportOutputFailed(int error);

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_HOST_REPORT_H_
