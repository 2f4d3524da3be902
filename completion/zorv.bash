# bash completion for zorv.
#
# zorv names directories as drive paths (c:/old, d:\work): C: is the
# directory it starts in unless ZORV_DRIVE_C says otherwise, and an exported
# ZORV_DRIVE_<letter> maps any letter. A path is completed from the
# directory its letter maps to, never from /, and only with names zorv can
# take as one directory. Nothing typed is ever evaluated: a word whose value
# depends on an expansion ($HOME, *, {a,b}, !) gets no completion.
#
# Loaded by bash-completion from share/bash-completion/completions/zorv, or
# by hand: source /path/to/zorv.bash

# Sets REPLY to the value of the environment variable $1 and returns 0;
# returns 1 when zorv's environment has no such variable (unset, or a shell
# variable that is not exported).
_zorv_environment() {
  local name=$1
  [[ ${!name+set} && ${!name@a} == *x* ]] || return 1
  REPLY=${!name}
}

# Sets REPLY to the host directory of drive letter $1 and returns 0, or
# returns 1 when zorv has no drive there. The rules are zorv's own:
# ZORV_DRIVE_<upper> when set, else ZORV_DRIVE_<lower>, else "." for C; an
# empty value, or one that is not a directory zorv can open, maps nothing.
_zorv_drive_directory() {
  local upper=ABCDEFGHIJKLMNOPQRSTUVWXYZ lower=abcdefghijklmnopqrstuvwxyz
  local i up='' lo=''
  # No ${1^^}: some locales raise i to a letter outside ASCII.
  for ((i = 0; i < 26; i++)); do
    if [[ $1 == "${upper:i:1}" || $1 == "${lower:i:1}" ]]; then
      up=${upper:i:1} lo=${lower:i:1}
      break
    fi
  done
  [[ $up ]] || return 1
  local dir found=
  if _zorv_environment "ZORV_DRIVE_$up" || _zorv_environment "ZORV_DRIVE_$lo"; then
    dir=$REPLY found=1
  elif [[ $up == C ]]; then
    dir=. found=1
  fi
  [[ $found && $dir && -d $dir && -r $dir && -x $dir ]] || return 1
  REPLY=$dir
}

# Reads the last shell word of $1 (the command line up to the cursor) as
# bash will pass it. Sets _zorv_word (its text), _zorv_value (its value),
# _zorv_open_quote (the quote open at its end: empty, ' or "), _zorv_eaten
# (the offsets in the word of unquoted backslashes that bash would drop
# before an ordinary character, such as the one in c:\old) and
# _zorv_dangling (1 when the word ends in an unfinished backslash). Those backslashes are read as the DOS
# separators they were typed as; the completion writes them as \\ so that
# zorv gets what the completion showed. Returns 1 when the value depends
# on an expansion.
_zorv_read_word() {
  local line=$1 n=${#1} i c next q='' word='' value='' bad=''
  # What an unquoted backslash quotes rather than drops.
  local special=$' \t\n|&;()<>\'"\\$`*?[]{}!#~=^'
  _zorv_eaten=() _zorv_dangling=
  for ((i = 0; i < n; i++)); do
    c=${line:i:1}
    if [[ $q == "'" ]]; then
      if [[ $c == "'" ]]; then q=; else value+=$c; fi
      word+=$c
      continue
    fi
    if [[ $q == '"' ]]; then
      case $c in
        '"') q= ;;
        \\)
          if ((i + 1 == n)); then
            _zorv_dangling=1
          else
            next=${line:i+1:1}
            # Within double quotes a backslash quotes only these.
            case $next in
              '$' | '`' | '"' | \\) value+=$next word+=$c c=$next && ((i++)) ;;
              $'\n') word+=$c c=$next && ((i++)) ;;
              *) value+=$c ;;
            esac
          fi
          ;;
        '$' | '`' | '!') bad=1 value+=$c ;;
        *) value+=$c ;;
      esac
      word+=$c
      continue
    fi
    case $c in
      ' ' | $'\t' | $'\n' | ';' | '&' | '|' | '<' | '>' | '(' | ')')
        # A new word begins after this one.
        word='' value='' bad='' _zorv_eaten=() _zorv_dangling=''
        continue
        ;;
      "'" | '"') q=$c ;;
      \\)
        if ((i + 1 == n)); then
          _zorv_dangling=1
        else
          next=${line:i+1:1}
          if [[ $special == *"$next"* ]]; then
            value+=$next
          else
            _zorv_eaten+=("${#word}")
            value+=$c$next
          fi
          word+=$c
          c=$next
          ((i++))
        fi
        ;;
      '$' | '`' | '!' | '*' | '?' | '[' | '{') bad=1 value+=$c ;;
      *) value+=$c ;;
    esac
    word+=$c
  done
  _zorv_value=$value _zorv_open_quote=$q _zorv_word=$word
  [[ ! $bad ]]
}

# Writes $2 as shell text that, typed where the quote $1 (empty, ' or ") is
# open, stands for exactly $2 and leaves the same quote open. Sets REPLY.
_zorv_quote() {
  local state=$1 text=$2 i c q out=
  if [[ ! $state ]]; then
    printf -v REPLY %q "$text"
    return
  fi
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [[ $c == [[:cntrl:]] ]]; then
      # Leave the quote for a $'...' form: no control byte is typed raw.
      printf -v q %q "$c"
      out+=$state$q$state
    elif [[ $state == "'" && $c == "'" ]]; then
      out+="'\\''"
    elif [[ $state == '"' && $c == [\"\$\`\\] ]]; then
      out+=\\$c
    elif [[ $state == '"' && $c == '!' ]]; then
      out+="\"'!'\""
    else
      out+=$c
    fi
  done
  REPLY=$out
}

# Prints, each followed by NUL, what completes $2 to the name of each
# subdirectory of the drive directory $1 below the names $3... (zorv's
# path, "." and ".." applied) that zorv can name: a real directory, not a
# link, with no "\" (zorv's separator), "*" or "?" in its name (blanks,
# commas and semicolons are fine: each word is one directory) and no other
# entry that differs from it only in ASCII case
# (zorv takes neither of two such twins); names that begin with a dot only
# when $2 does. The names that begin with $2 are taken; when none does,
# those that begin with it ignoring ASCII case, as zorv matches names
# (C:\TMP\OL finds old), completed in the case $2 is typed in. Each name on
# the way is matched as zorv matches it: the one entry equal to it ignoring
# ASCII case.
_zorv_subdirectories() (
  dir=$1 prefix=$2
  shift 2
  # The user's shell options must not change what is listed; the C locale
  # folds only ASCII letters, as zorv does.
  set +f
  shopt -s nullglob dotglob nocaseglob
  shopt -u failglob nocasematch extglob 2> /dev/null
  GLOBIGNORE=
  LC_ALL=C
  real_directory() { [[ -d $1 && ! -L $1 ]]; }
  for name; do
    match='' count=0
    for entry in "$dir/$name"*; do
      entry=${entry##*/}
      if [[ ${entry,,} == "${name,,}" ]]; then
        match=$entry
        ((count++))
      fi
    done
    [[ $count == 1 ]] && real_directory "$dir/$match" || exit 0
    dir=$dir/$match
  done
  declare -A folded=()
  entries=("$dir/$prefix"*)
  for entry in "${entries[@]}"; do
    entry=${entry##*/}
    folded[${entry,,}]+=x
  done
  names=()
  for entry in "${entries[@]}"; do
    name=${entry##*/}
    [[ $name != . && $name != .. ]] || continue
    [[ $name != .* || $prefix == .* ]] || continue
    [[ $name != *['\*?']* && ${folded[${name,,}]} == x ]] || continue
    real_directory "$entry" && names+=("$name")
  done
  exact=()
  for name in "${names[@]}"; do
    [[ $name == "$prefix"* ]] && exact+=("$name")
  done
  if ((${#exact[@]})); then
    for name in "${exact[@]}"; do printf '%s\0' "${name:${#prefix}}"; done
    exit 0
  fi
  for name in "${names[@]}"; do
    rest=${name:${#prefix}}
    # Typed in one case, completed in it: C:\TMP\OL gives OLD.
    if [[ $prefix == *[A-Z]* && $prefix != *[a-z]* ]]; then
      rest=${rest^^}
    elif [[ $prefix == *[a-z]* && $prefix != *[A-Z]* ]]; then
      rest=${rest,,}
    fi
    printf '%s\0' "$rest"
  done
)

# Completes the drive path $2 (a drive letter, a colon and the rest).
# $1 is the text bash will replace, with the typed backslashes it would
# drop already doubled. Fills COMPREPLY.
_zorv_complete_path() {
  local cur=$1 value=$2 root path prefix sep names=() name
  _zorv_drive_directory "${value:0:1}" || return
  root=$REPLY
  path=${value:2}
  # zorv would refuse these as a wildcard.
  [[ $path == *['*?']* ]] && return
  prefix=${path##*[/\\]}
  local head=${path:0:${#path}-${#prefix}} parts=() part
  # The separator the user writes; / when none is written yet.
  sep=${head: -1}
  [[ $sep ]] || sep=/
  local rest=$head
  while [[ $rest ]]; do
    part=${rest%%[/\\]*}
    rest=${rest:${#part}+1}
    case $part in
      '' | .) ;;
      ..)
        # The root is a boundary: a path above it names nothing.
        ((${#parts[@]})) || return
        unset 'parts[${#parts[@]}-1]'
        ;;
      *) parts+=("$part") ;;
    esac
  done
  mapfile -d '' names < <(_zorv_subdirectories "$root" "$prefix" "${parts[@]}")
  local lead=
  # c: alone: the root's names begin after a separator.
  [[ $path ]] || lead=$sep
  for name in "${names[@]}"; do
    _zorv_quote "$_zorv_open_quote" "$lead$name$sep"
    COMPREPLY+=("$cur$REPLY")
  done
  ((${#COMPREPLY[@]})) && compopt -o nospace 2> /dev/null
}

_zorv() {
  COMPREPLY=()
  local cur=$2 REPLY _zorv_word _zorv_value _zorv_open_quote _zorv_dangling
  local -a _zorv_eaten
  _zorv_read_word "${COMP_LINE:0:COMP_POINT}" || return
  local word=$_zorv_word value=$_zorv_value start offset
  # Bash replaces the end of the word from where its word breaks (":" among
  # them) leave off; that end is $2.
  [[ $word == *"$cur" ]] || return
  start=$((${#word} - ${#cur}))
  for offset in "${_zorv_eaten[@]}"; do
    # A dropped backslash before the replaced text cannot be fixed here.
    ((offset >= start)) || return
  done
  local fixed=$cur i
  for ((i = ${#_zorv_eaten[@]} - 1; i >= 0; i--)); do
    offset=$((_zorv_eaten[i] - start))
    fixed=${fixed:0:offset}\\${fixed:offset}
  done
  if [[ $_zorv_dangling ]]; then
    fixed+=\\
    value+=\\
  fi
  if [[ $value == [A-Za-z]:* ]]; then
    _zorv_complete_path "$fixed" "$value"
  elif [[ $value == / || $value == /[mMsSrR] ]] && [[ $word == "$value" ]]; then
    local option
    for option in m s r; do
      if [[ $value == / ]]; then
        COMPREPLY+=("/$option")
      elif [[ ${value:1} == [$option${option^^}] ]]; then
        COMPREPLY+=("$value")
      fi
    done
  elif [[ ! $value || $value == [A-Za-z] ]] && [[ $word == "$value" ]]; then
    # Options, and the drives that are mapped.
    [[ $value ]] || COMPREPLY=(/m /s /r)
    local upper=ABCDEFGHIJKLMNOPQRSTUVWXYZ lower=abcdefghijklmnopqrstuvwxyz letter
    for ((i = 0; i < 26; i++)); do
      letter=${lower:i:1}
      if [[ ! $value || $value == "$letter" || $value == "${upper:i:1}" ]]; then
        _zorv_drive_directory "$letter" && COMPREPLY+=("${value:-$letter}:/")
      fi
    done
    [[ $value && ${#COMPREPLY[@]} == 1 ]] && compopt -o nospace 2> /dev/null
  fi
  return 0
}

complete -F _zorv zorv
