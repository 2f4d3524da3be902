#include "app/usage.h"

#include "platform/dos_services.h"

// One write per line, as the screen has always been produced.
static const char* const kUsageLines[] = {
    "zorv " ZORV_VERSION "  ディレクトリ一括削除",
    "\n  このプログラムは指定のサブディレクトリ下を全て削除します",
    "\n(使用方法)",
    "\n  zorv [/m] [/s] [/r] ﾃﾞｨﾚｸﾄﾘ...",
    "\n    ディレクトリ",
    "\n      削除対象のディレクトリ",
    "\n",
    "\n    /m  無条件削除",
    "\n      　省略時は ﾉｰﾏﾙｱﾄﾘﾋﾞｭｰﾄ 以外の ﾌｧｲﾙ を見つけた時に以下の",
    "\n      問い合わせをします",
    "\n      　Y:削除する N:削除しない M:無条件削除 C:処理中断",
    "\n",
    "\n    /s サブディレクトリ構造を残す",
    "\n      　省略時はサブディレクトリ構造も削除します",
    "\n",
    "\n    /r 指定したディレクトリを残す",
    "\n      　省略時は指定したディレクトリそのものも削除します",
    "\n(例)",
    "\n    zorv /m /r c:\\tmp d:\\test",
    "\n      　c:\\tmp d:\\test ディレクトリ下を無条件に削除しますが、",
    "\n      c:\\tmp d:\\test そのものは残します",
    "\n",
    "\n                                 不具合の報告は zorv の課題一覧へ",
};

// Inline: on DOS ShowUsage is its only caller, and a call of its own
// would cost ZORV.EXE bytes.
__attribute__((always_inline)) static inline void WriteUsage(int stream) {
  for (const char* line : kUsageLines) WriteText(stream, line);
  ReportDriveHint(stream);
}

void ShowUsage(int status) {
  WriteUsage(kStderr);
  ProgramExit(status);
}

void RefuseOption(const char* word) {
  WriteUsage(kStderr);
  ReportUnknownOption(word);
  ProgramExit(1);
}

void ShowHelp() {
  WriteUsage(kStdout);
  ProgramExit(0);
}

void ShowVersion() {
  WriteText(kStdout, "zorv " ZORV_VERSION "\nMIT License  Copyright (c) 2026 the zorv authors\n");
  ProgramExit(0);
}
