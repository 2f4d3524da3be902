// Host-only lines on standard error, beside the ReportStaying and
// ReportDrive of platform/dos_services.h.
#ifndef ZORV_PLATFORM_POSIX_HOST_REPORT_H_
#define ZORV_PLATFORM_POSIX_HOST_REPORT_H_

// Says that names cannot be read in the locale's character set `charset`.
void ReportStatefulCharset(const char* charset);

#endif  // ZORV_PLATFORM_POSIX_HOST_REPORT_H_
