// Every message text of the host layer, beside the core's own. UTF-8 here
// and CP932 in the binary: the whole layer is compiled with the core's
// -fexec-charset, and the console converts each text to the locale's
// character set on the way out (console_text.h), as it does the core's.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_HOST_TEXTS_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_HOST_TEXTS_H_

// The host's own reasons an entry stays (host_failure.h), after ": ".
const char* const kAmbiguousNameText = "大文字と小文字だけが違う名前が複数あります";
const char* const kUnmappedDriveText = "ドライブがディレクトリに割り当てられていません";
const char* const kMountPointText = "別のファイルシステムのマウントポイントです";
const char* const kDriveRootText = "ドライブのルートです";

// " (C: は /start/dir です)", after a listed directory that is not found.
const char* const kDriveIsText = "は ";
const char* const kDriveIsEnd = " です)";

// The line before the drive question: "zorv: ドライブ C:\ は /dir です".
const char* const kDriveLineStart = "zorv: ドライブ ";
const char* const kDriveUnmappedText = " はどのディレクトリにも割り当てられていません";
const char* const kDriveUnnamedText = " のディレクトリ名は分かりません";
const char* const kDriveDirectoryStart = " は ";
const char* const kDriveDirectoryEnd = " です";

// After the usage screen: what the drive letters are, and a refused word.
const char* const kDriveHintText =
    "zorv: C: は zorv を起動したディレクトリです。ほかのドライブ X: は環境変数 "
    "ZORV_DRIVE_X=<ディレクトリ> で割り当てます";
const char* const kUnknownOptionText = ": 知らないオプションです (オプションは /m、/s、/r)";

// A locale whose character set keeps state: "zorv: ロケールの文字コード
// ISO-2022-JP はシフト状態を持つため、...".
const char* const kStatefulCharsetStart = "zorv: ロケールの文字コード ";
const char* const kStatefulCharsetEnd =
    " はシフト状態を持つため、名前を正しく読めません。"
    "UTF-8 か Shift-JIS のロケールで実行してください";

// Standard output could not be written; the system's reason follows.
const char* const kOutputFailedText = "zorv: 標準出力に書き込めません: ";

// Mounts cannot be told apart; statx's reason follows, then ")".
const char* const kMountsUnknownText =
    "zorv: マウントポイントを見分けられないため、サブディレクトリには入りません"
    " (statx: ";

// The status line's word after the count: "zorv: 12,345 件削除 C:\TMP".
const char* const kProgressGoneText = "件削除";

// How to name a refused word's directory (argument_hint.cc): "zorv:
// ディレクトリはドライブ名から指定します (C: は /start です): zorv c:/x".
const char* const kHintNameWithDriveText = "ディレクトリはドライブ名から指定します";
const char* const kHintEmptyWordText = "空の引数はディレクトリを指定しません。";
const char* const kHintDriveParentText = " は、親ディレクトリをドライブにして指定します: ";
const char* const kHintDriveItselfText =
    " の中身は、そのディレクトリをドライブにすると削除できます (ディレクトリそのものは"
    "残ります): ";
const char* const kHintRmOptionText =
    " は rm のオプションです。zorv はいつも指定のディレクトリを下まで全て削除します"
    " (問い合わせずに削除するのは /m)";

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_HOST_TEXTS_H_
