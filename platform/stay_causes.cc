#include "platform/stay_causes.h"

#include "platform/dos_services.h"

const char* StayCauseText(int cause) {
  switch (cause) {
    case kStayUnsearchable:
      return "ディレクトリの中を調べられないため削除できません";
    case kStayNotRemoved:
      return "ディレクトリを削除できません";
    case kStayNotFound:
      return "ディレクトリが見つかりません";
    case kStayNotReached:
      return "前のディレクトリで処理が終わったため削除していません";
    case kStayUnnamable:
      return "パスで表せない名前の項目を削除できません";
    case kStayNoAnswer:
      return "入力が終わったため問い合わせに答えがなく、削除していません";
    case kStayNotADirectory:
      return "ディレクトリの項目ですが、ディレクトリを指していません "
             "(ディスクが壊れているかもしれません)";
    case kStayNotDeleted:
      return "ファイルを削除できません";
    case kStayAttributesKept:
      return "属性を変更できないため削除していません";
  }
  return "削除できません";
}
