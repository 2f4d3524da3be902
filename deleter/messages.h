// The deleter's console texts. Each message begins with a newline (and the
// bell for a failure or a question) and ends without one, so an echoed
// answer stays on its question's line.
#ifndef ZORV_DELETER_MESSAGES_H_
#define ZORV_DELETER_MESSAGES_H_

const char* const kFailStart = "\n\a";
const char* const kAttributeChangeFailed = " の属性変更に失敗しました";
const char* const kDeleteFailed = " の削除に失敗しました";
const char* const kDriveQuestionStart = "\n\aドライブ ";
const char* const kDriveQuestionEnd = " のすべてのファイルを削除していいですか(Y/N)";
const char* const kAborted = "\n処理を中断しました";
const char* const kPromptSubject = " は ";
const char* const kPromptHidden = "Hidden ";
const char* const kPromptReadOnly = "ReadOnly ";
const char* const kPromptSystem = "System ";
const char* const kPromptQuestion = "属性ですが削除しますか(Y/N/M/C)";
const char* const kNotDeleted = " 削除しませんでした";

#endif  // ZORV_DELETER_MESSAGES_H_
