#!/usr/bin/env bash
# Drives the bash completion that the build wrote for ringjump-cli as bash
# does on a TAB: a command line up to the cursor, and what it must offer.
# Usage: completion_test.sh PROGRAM COMPLETION_SCRIPT [videos|-] [plots]
# ("videos" where the build has run --video and its options, "plots" where
# it has the plot command).
set -u
program=$(realpath "$1")
script=$2
videos=${3:-}
plots=${4:-}

# shellcheck source=/dev/null
source "$script" || exit 1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/plans"
touch "$scratch/a.csv" "$scratch/a.json" "$scratch/b.csv" "$scratch/plans/p.toml"
cd "$scratch" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Splits the line as bash does for a completion: at blanks, and '=' a word
# of its own where COMP_WORDBREAKS has it; a line that ends in a blank
# completes an empty word. Then runs the completion.
complete_line() {
  local line=$1
  [[ $COMP_WORDBREAKS == *=* ]] && line=${line//=/ = }
  read -ra COMP_WORDS <<<"$line"
  [[ $1 == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#1}
  COMPREPLY=()
  _ringjump_cli
}

offered() {
  local r
  for r in "${COMPREPLY[@]}"; do [[ $r == "$1" ]] && return 0; done
  return 1
}

# A case is LINE|HOW|WORDS: HOW is "is" (exactly these words, in any
# order), "has" (these among others) or "lacks" (none of these).
check() {
  local line how words w
  IFS='|' read -r line how words <<<"$1"
  local expected=()
  read -ra expected <<<"$words"
  complete_line "$line"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  case $how in
    is)
      [[ $got == "$(printf '%s\n' "${expected[@]}" | sort | xargs)" ]] || fail "'$line' offers '$got', not '$words'"
      ;;
    has)
      for w in "${expected[@]}"; do offered "$w" || fail "'$line' does not offer $w (offers '$got')"; done
      ;;
    lacks)
      for w in "${expected[@]}"; do offered "$w" && fail "'$line' offers $w"; done
      ;;
  esac
}

cases=(
  # The commands; help's command.
  'ringjump-cli |has|sweep fit run study trace help'
  'ringjump-cli s|is|sensitivity study sweep'
  'ringjump-cli -|has|--help --version'
  'ringjump-cli help |has|sweep fit'
  'ringjump-cli help sweep |is|'
  'ringjump-cli bogus --|is|'

  # Each command's own options: sweep has lengths from, to and step, run one
  # length; an older name stays hidden.
  'ringjump-cli sweep --|has|--table --from --to --step --bend --mode --jobs --quiet'
  'ringjump-cli sweep --|lacks|--length --trace --vary --damp --version'
  'ringjump-cli run --|has|--length --trace --every --mode'
  'ringjump-cli study --|has|--vary --set --resume --shard'
  'ringjump-cli merge --|is|--help'
  # No file to take: the options.
  'ringjump-cli sweep |has|--table --from'

  # Parameter names as NAME=; a list option goes on taking them.
  'ringjump-cli study --vary |has|bend= dissip= length= bend_law= press_end='
  'ringjump-cli study --vary d|has|dissip= dt='
  'ringjump-cli study --vary d|lacks|bend='
  'ringjump-cli study --vary bend=0.1 |has|dissip='
  'ringjump-cli study --vary bend=0.1 --ta|is|--table'
  'ringjump-cli study --vary bend=|is|'
  'ringjump-cli study --vary bend=0.1|is|'
  'ringjump-cli study --set=d|has|dissip='
  'ringjump-cli fit --free |has|bend= dissip='
  'ringjump-cli fit --start b|has|bend='
  'ringjump-cli fit --set |has|weight='

  # Choices, also as --option=VALUE and after a hidden option's value.
  'ringjump-cli run --mode |is|load disforce'
  'ringjump-cli run --mode=|is|load disforce'
  'ringjump-cli run --mode=d|is|disforce'
  'ringjump-cli sweep --bend-law |is|notch ramp'
  'ringjump-cli converge --press-end |is|time rest'
  'ringjump-cli run --damp 1 --mode |is|load disforce'

  # Numbers: nothing to offer, nor files. Sweep's --from is a length.
  'ringjump-cli run --length |is|'
  'ringjump-cli sweep --from |is|'
  'ringjump-cli fit --measured |is|'

  # Files, as arguments and as options' values.
  'ringjump-cli merge |is|a.csv a.json b.csv plans'
  'ringjump-cli merge a|is|a.csv a.json'
  'ringjump-cli study plans/|is|plans/p.toml'
  'ringjump-cli sweep --table a|is|a.csv a.json'
  'ringjump-cli run --table=b|is|b.csv'
  'ringjump-cli run --trace plans/|is|plans/p.toml'
  # A flag takes no value, an option one: then the arguments.
  'ringjump-cli rerun --check a|is|a.csv a.json'
  'ringjump-cli rerun --jobs 2 a|is|a.csv a.json'
  'ringjump-cli rerun --jobs |is|'
)
if [[ $plots == plots ]]; then
  cases+=(
    'ringjump-cli plot -o b|is|b.csv'
    'ringjump-cli plot --measured b|is|b.csv'
  )
fi
if [[ $videos == videos ]]; then
  cases+=(
    'ringjump-cli run --from |is|press release'
    'ringjump-cli study --to |is|apex'
    'ringjump-cli run --video b|is|b.csv'
  )
fi
for c in "${cases[@]}"; do check "$c"; done

# Where '=' does not break words, bash replaces the whole word.
COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}
for c in \
  'ringjump-cli run --mode=l|is|--mode=load' \
  'ringjump-cli run --table=b|is|--table=b.csv' \
  'ringjump-cli study --vary=bend_|is|--vary=bend_law=' \
  'ringjump-cli study --vary bend_|is|bend_law='; do
  check "$c"
done

complete -p ringjump-cli >/dev/null 2>&1 || fail "the script registers no completion for ringjump-cli"

# Only bash's script is made.
err=$("$program" --completion zsh 2>&1 >/dev/null)
status=$?
[[ $status == 2 && $err == *bash* ]] || fail "--completion zsh: exit $status, '$err'"

((failures == 0)) || exit 1
echo "all completion cases pass"
