# bash completion of quilmo-cli                                     -*- shell-script -*-
# shellcheck shell=bash disable=SC1003
#
# Completes the commands, each command's options, the words some options take (--layout,
# --encoding, --format), folders and files where a command takes one, and the names of the book's
# accounts (--account, and --to of add) and categories (--category, --default-category). The names
# are read from the data folder named with -d/--data-dir, by default the current folder: the
# accounts from 口座名.dat (with 現金, the cash account 00, which the file does not list), the
# categories from the first field of each line of menuna.dat; both files are CP932 text with CR LF
# line ends, and their names match without regard to case, as the programs' do. A name with a
# space or another character the shell would take apart is completed quoted.
#
# Installed as .../bash-completion/completions/quilmo-cli; it uses bash-completion's helpers where
# they are loaded and works without them.

_quilmo_cli_commands="report check export balances add search backup backups restore import recurring undo redo reconcile serve"

# The options of a command, as its --help lists them.
_quilmo_cli_command_options() {
  case $1 in
    report) echo "--from --to --layout --encoding --format" ;;
    check) echo "--repair" ;;
    export) echo "--format --from --to" ;;
    balances) echo "--from --to --format" ;;
    add) echo "--account --date --category --product --amount --to" ;;
    search) echo "--from --to --account --category --min --max --format" ;;
    backup) echo "--to" ;;
    backups) echo "--in" ;;
    restore) echo "--dry-run" ;;
    import) echo "--account --dry-run --default-category --year --amount-sign --ofx-account --date-column --description-column --out-column --in-column --amount-column" ;;
    recurring) echo "--month" ;;
    reconcile) echo "--account --date --balance --remove" ;;
    serve) echo "--port --lan --pair --phones --forget" ;;
  esac
}

# Whether an option takes a value (the next word, whatever it looks like, as quilmo-cli reads it).
_quilmo_cli_takes_value() {
  case $1 in
    -d | --data-dir | --from | --to | --layout | --encoding | --format | --account | --date | --category | \
      --product | --amount | --min | --max | --in | --default-category | --date-column | \
      --description-column | --out-column | --in-column | --amount-column | --month | --port | --pair | --forget | \
      --year | --amount-sign | --ofx-account | --balance) return 0 ;;
  esac
  return 1
}

# A word as typed, without its shell quoting (quotes, backslashes; a leading ~ made the home folder).
_quilmo_cli_dequote() {
  local in=$1 out="" c q="" i
  for ((i = 0; i < ${#in}; i++)); do
    c=${in:i:1}
    if [[ $q == "'" ]]; then
      if [[ $c == "'" ]]; then q=""; else out+=$c; fi
    elif [[ $q == '"' ]]; then
      if [[ $c == '"' ]]; then
        q=""
      elif [[ $c == '\' && ${in:i+1:1} == [\"\\\$\`] ]]; then
        ((i++))
        out+=${in:i:1}
      else
        out+=$c
      fi
    elif [[ $c == "'" || $c == '"' ]]; then
      q=$c
    elif [[ $c == '\' ]]; then
      ((i++))
      out+=${in:i:1}
    else
      out+=$c
    fi
  done
  # shellcheck disable=SC2088  # the word as typed is compared, not expanded
  if [[ $in == "~" ]]; then
    out=$HOME
  elif [[ $in == "~/"* ]]; then
    out=$HOME/${out#"~/"}
  fi
  printf '%s' "$out"
}

# A name as a word the shell reads back as that name: its special characters after a backslash.
_quilmo_cli_quote() {
  local s=$1 out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [[:space:]\"\'\\\$\`\&\|\;\(\)\<\>\*\?\[\]\{\}\!\#]) out+="\\$c" ;;
      *) out+=$c ;;
    esac
  done
  [[ $out == "~"* ]] && out="\\$out"
  printf '%s' "$out"
}

# The lines of a CP932 file of the book as UTF-8, without CR and without empty lines. The name is
# matched without regard to case (each ASCII letter made a one-letter bracket pattern for the
# glob); nothing when the file is missing or unreadable.
_quilmo_cli_book_lines() {
  local folder=$1 name=$2 pattern="" c i f
  for ((i = 0; i < ${#name}; i++)); do
    c=${name:i:1}
    if [[ $c == [A-Za-z] ]]; then pattern+="[$c]"; else pattern+=$c; fi
  done
  local restore
  restore=$(shopt -p nocaseglob nullglob)
  shopt -s nocaseglob nullglob
  # shellcheck disable=SC2206  # the pattern is to be expanded as a glob (it holds no blank)
  local found=("$folder"/$pattern)
  eval "$restore"
  for f in "${found[@]}"; do
    [[ -f $f && -r $f ]] || continue
    iconv -f CP932 -t UTF-8 -- "$f" 2>/dev/null | tr -d '\r' | grep -v '^$'
    return 0
  done
}

# The data folder the command line names (-d DIR, --data-dir DIR, --data-dir=DIR), else ".".
_quilmo_cli_data_folder() {
  local i w folder=.
  for ((i = 1; i < ${#words[@]}; i++)); do
    ((i == cword)) && continue
    w=${words[i]}
    case $w in
      -d | --data-dir)
        ((i + 1 < ${#words[@]} && i + 1 != cword)) && folder=$(_quilmo_cli_dequote "${words[i + 1]}")
        ((i++))
        ;;
      --data-dir=*) folder=$(_quilmo_cli_dequote "${w#--data-dir=}") ;;
      *) _quilmo_cli_takes_value "$w" && ((i++)) ;;
    esac
  done
  printf '%s' "$folder"
}

# COMPREPLY: the names (one a line on standard input) that begin with the word typed so far ($1,
# as typed). Inside an opened quote the name goes as it is (readline closes the quote); otherwise
# quoted with backslashes.
_quilmo_cli_reply_names() {
  local typed=$1 prefix name
  prefix=$(_quilmo_cli_dequote "$typed")
  COMPREPLY=()
  while IFS= read -r name; do
    [[ $name == "$prefix"* ]] || continue
    if [[ $typed == [\"\']* ]]; then
      COMPREPLY+=("$name")
    else
      COMPREPLY+=("$(_quilmo_cli_quote "$name")")
    fi
  done
}

_quilmo_cli_accounts() {
  echo 現金
  _quilmo_cli_book_lines "$(_quilmo_cli_data_folder)" 口座名.dat
}

_quilmo_cli_categories() {
  local line
  _quilmo_cli_book_lines "$(_quilmo_cli_data_folder)" menuna.dat | while IFS= read -r line; do
    line=${line%%,*}
    [[ -n $line ]] && printf '%s\n' "$line"
  done
}

# COMPREPLY: the words of a list ($1) that begin with the word typed so far ($2).
_quilmo_cli_reply_words() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

# Folders (or, with "files", files and folders; with "zip", ZIP files and folders) for the word.
_quilmo_cli_paths() {
  if declare -F _filedir >/dev/null; then
    case $1 in
      folders) _filedir -d ;;
      zip) _filedir zip ;;
      *) _filedir ;;
    esac
    return
  fi
  case $1 in
    folders) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
    zip) mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[Zz][Ii][Pp]' -- "$cur") ;;
    *) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
  esac
  compopt -o filenames 2>/dev/null
}

_quilmo_cli() {
  local cur prev words cword split=false
  if declare -F _init_completion >/dev/null; then
    _init_completion -s || return
  else
    # bash splits "--option=value" at the "=" into three words: they are joined again, as
    # bash-completion does.
    local j start
    words=()
    cword=0
    for ((j = 0; j < ${#COMP_WORDS[@]}; j++)); do
      start=$j
      if [[ ${COMP_WORDS[j]} == "=" && ${#words[@]} -gt 0 && ${words[-1]} == --* && ${words[-1]} != *=* ]]; then
        words[-1]+="="
        if ((j < COMP_CWORD)); then
          ((j++))
          words[-1]+=${COMP_WORDS[j]}
        fi
      else
        words+=("${COMP_WORDS[j]}")
      fi
      ((start <= COMP_CWORD && COMP_CWORD <= j)) && cword=$((${#words[@]} - 1))
    done
    cur=${words[cword]}
    prev=${words[cword - 1]}
    if [[ $cur == --*=* ]]; then
      prev=${cur%%=*}
      cur=${cur#*=}
      split=true
    fi
  fi

  # The command: the first word that is neither an option nor an option's value.
  local i command=""
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --*=*) ;;
      -*) _quilmo_cli_takes_value "${words[i]}" && ((i++)) ;;
      *)
        command=${words[i]}
        break
        ;;
    esac
  done

  case $prev in
    -d | --data-dir | --in)
      _quilmo_cli_paths folders
      return
      ;;
    --account)
      _quilmo_cli_reply_names "$cur" < <(_quilmo_cli_accounts)
      return
      ;;
    --to)
      case $command in
        add) _quilmo_cli_reply_names "$cur" < <(_quilmo_cli_accounts) ;;
        backup) _quilmo_cli_paths folders ;;
        *) COMPREPLY=() ;;  # a month, YYYY-MM
      esac
      return
      ;;
    --category | --default-category)
      _quilmo_cli_reply_names "$cur" < <(_quilmo_cli_categories)
      return
      ;;
    --layout)
      _quilmo_cli_reply_words "full subtotal" "$cur"
      return
      ;;
    --encoding)
      _quilmo_cli_reply_words "utf-8 cp932" "$cur"
      return
      ;;
    --format)
      local formats
      case $command in
        report) formats="text csv json" ;;
        export) formats="hledger csv" ;;
        *) formats="text csv" ;;
      esac
      _quilmo_cli_reply_words "$formats" "$cur"
      return
      ;;
  esac
  # The other options' values (months, days, products, amounts, column numbers) are typed.
  if [[ $split == false ]] && _quilmo_cli_takes_value "$prev"; then
    COMPREPLY=()
    return
  fi
  [[ $split == true ]] && return

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      _quilmo_cli_reply_words "-d --data-dir -h --help" "$cur"
    else
      _quilmo_cli_reply_words "$_quilmo_cli_commands" "$cur"
    fi
    return
  fi
  # After the command: its options, or for restore and import the file they take.
  if [[ $cur != -* && ($command == restore || $command == import) ]]; then
    if [[ $command == restore ]]; then _quilmo_cli_paths zip; else _quilmo_cli_paths files; fi
    return
  fi
  _quilmo_cli_reply_words "$(_quilmo_cli_command_options "$command") -d --data-dir -h --help" "$cur"
}

complete -F _quilmo_cli quilmo-cli
