#include "platform/posix/system_calls.h"

// Only a test build has a table to change; a release build calls the C
// library directly.
#ifdef ZORV_SYSTEM_CALL_SEAM
SystemCalls zorvSystemCalls = kRealSystemCalls;
#endif
