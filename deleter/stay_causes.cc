#include "deleter/stay_causes.h"

#include "platform/dos_services.h"

const char* StayCauseText(int cause) {
  switch (cause) {
    case kStayUnsearchable:
      return "ディレクトリの中を調べられません";
    case kStayNotRemoved:
      return "ディレクトリを削除できません";
    case kStayNotFound:
      return "ディレクトリが見つかりません";
    case kStayNotReached:
      return "前の指定で処理が終わったため削除していません";
    case kStayUnnamable:
      return "パスで表せない名前の項目が残ります";
    case kStayNoAnswer:
      return "入力が終わり、問い合わせに答えがありません";
    case kStayNotADirectory:
      return "ディレクトリを指していない項目です (ディスクの破損?)";
    case kStayNotDeleted:
      return "ファイルを削除できません";
    case kStayAttributesKept:
      return "属性を変更できません";
    case kStayStrayDots:
      return "余分な . か .. の項目があります (ディスクの破損?)";
  }
  return "削除できません";
}
