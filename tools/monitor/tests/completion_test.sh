#!/bin/bash
# The bash completion of halvex-monitor, called as bash calls it: the words
# of a command line in COMP_WORDS, the one being completed in COMP_CWORD.
# Usage: completion_test.sh COMPLETION_SCRIPT MONITOR SCENES_DIR
set -u
completion=$1 monitor=$2 scenes=$3
# shellcheck source=/dev/null
source "$completion"
failures=0

# expect "<what COMPREPLY should hold, sorted, joined by spaces>" WORD...:
# the last word is the one being completed.
expect() {
  local expected=$1
  shift
  COMP_WORDS=("$monitor" "$@")
  COMP_CWORD=$#
  _halvex_monitor
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: completing '$*': got '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

expect "--scene" --sc
expect "--version" --vers
expect "--rate --realtime --record --remote --runtime" --r
expect "simulated system" --runtime ""
expect "system" --runtime sy
expect "$scenes/minimal.json" --scene "$scenes/mi"
expect "$scenes/minimal.json" --scene = "$scenes/mi"
expect "$scenes/replay-example.csv $scenes/replay.json" --frames 3 --csv "$scenes/rep"
expect "" --rate ""
expect "--frames --from" --fr
expect "" --from ""
expect "" --web 80
expect "--device --devices" --devi
expect "" --devices 0,
expect "--json" --plain --js
expect "cmd powershell sh" --print-env = ""
expect "powershell" --print-env = p
# A word after --print-env is an option of its own, not its shell.
expect "--scene" --print-env --sc
if ((failures > 0)); then
  exit 1
fi
echo "completion: every case completed as expected"
