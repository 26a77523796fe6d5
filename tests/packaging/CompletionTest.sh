#!/usr/bin/env bash
# The bash completion as bash-completion runs it: the subcommands, each command's
# options (the very ones its --help prints), the values of --fill, and images and
# folders for paths.
# usage: CompletionTest.sh ROMTRIM COMPLETION_FILE
set -uo pipefail
romtrim=$1
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
# shellcheck disable=SC1090
source "$2"
status=0

# Completes the last of the words as if typed after "romtrim"; prints the candidates
# sorted, one a line.
candidates() {
  COMP_WORDS=(romtrim "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _romtrim romtrim "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

expect() {  # expect "WANTED LINES" WORDS...
  local wanted=$1
  shift
  local got
  got=$(candidates "$@")
  if [ "$got" != "$wanted" ]; then
    echo "romtrim $*<TAB>: expected [$(echo $wanted)], got [$(echo $got)]"
    status=1
  fi
}

# A command's -h/--help is taken but not listed (its help fits a screen): offered all the same.
help_options() {
  {
    "$romtrim" "$1" --help | grep -oE '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | sed 's/^[ ,]//'
    printf -- '-h\n--help\n'
  } | LC_ALL=C sort -u
}

expect $'--help\n--version\n-V\ncheck\nhelp\nrestore\ntrim\nverify' ''
expect 'restore' re
expect $'check\nrestore\ntrim\nverify' help ''  # help's one word: a command
expect 'trim' help t
for command in trim check restore verify; do
  expect "$(help_options $command)" $command -
done
expect $'--fill\n--force' restore --f
expect $'00\nff' restore --fill ''

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" && touch a.nds B.GBA notes.txt set.zip Set.7Z && mkdir sub
expect $'B.GBA\nSet.7Z\na.nds\nset.zip\nsub' trim ''
expect 'sub' trim -o ''
expect '' restore -j ''
exit $status
