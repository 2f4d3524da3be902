"""Checks ZORV.TXT, the DOS user's manual, as DOS users get it."""

# What ZORV.EXE says, as ZORV.TXT quotes it: each must be the program's own
# text, so the manual cannot drift from the program.
PROGRAM_TEXTS = [
    " のすべてのファイルを削除していいですか(Y/N)",
    "属性ですが削除しますか(Y/N/M/C)",
    "処理を中断しました",
    "削除しませんでした",
    " の削除に失敗しました",
    " の属性変更に失敗しました",
    "ドライブ名の指定が不正です",
    "ファイル名の指定が不正です",
    "コマンドラインが長すぎます",
    "80386 以降の CPU が必要です",
    "DOS 3.0 以降が必要です",
    "余分な . か .. の項目があります (ディスクの破損?)",
]


def text_errors(data, exe, version):
    """Returns what is wrong with ZORV.TXT's bytes `data`, given ZORV.EXE's
    bytes `exe`: not CP932, a line without CR LF, a quoted text the program
    does not hold."""
    errors = []
    try:
        text = data.decode("cp932")
    except UnicodeDecodeError as error:
        return [f"not CP932: {error}"]
    if not data.endswith(b"\r\n"):
        errors.append("the last line does not end in CR LF")
    for number, line in enumerate(data.split(b"\r\n"), 1):
        if b"\r" in line or b"\n" in line:
            errors.append(f"line {number} has a CR or LF of its own: {line!r}")
            break
    for quoted in PROGRAM_TEXTS:
        if quoted.strip() not in text:
            errors.append(f"does not say {quoted.strip()!r}")
        if quoted.encode("cp932") not in exe:
            errors.append(f"ZORV.EXE does not hold {quoted!r}: the list here is out of date")
    if version not in text:
        errors.append(f"does not name version {version}")
    if "MIT ライセンス" not in text:
        errors.append("does not give the licence")
    if "LICENSE.TXT" not in text:
        errors.append("does not say that the licence's text is in LICENSE.TXT")
    if "example." in text:
        errors.append("names an example site or address")
    return errors
