// The words for why an entry stays (the kStay causes of
// platform/dos_services.h), shared by every platform that reports them:
// UTF-8 in the source, Shift-JIS in every binary, as all message texts.
#ifndef ZORV_DELETER_STAY_CAUSES_H_
#define ZORV_DELETER_STAY_CAUSES_H_

// Returns the text for `cause`; a general one for a cause it does not know.
const char* StayCauseText(int cause);

#endif  // ZORV_DELETER_STAY_CAUSES_H_
