#!/bin/sh
# halvex-monitor --print-env as a user's shell takes it: evaluated by a POSIX
# shell, then a host run with only what it exported.
# Usage: print_env_test.sh MONITOR C_HOST MINIMAL_SCENE
set -eu
monitor=$1 host=$2 minimal=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/halvex-print-env-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/scenes"
# The scratch directories --print-env leaves for the shell go here, to be seen.
export TMPDIR="$scratch/tmp"
unset HALVEX_SIM_SCENE VR_OVERRIDE VR_CONFIG_PATH VR_LOG_PATH VR_PATHREG_OVERRIDE HALVEX_LIBRARY
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- Values that a shell would take apart unless quoted ----------------------
# Each is a scene file name, given relative to the working directory; the
# exported HALVEX_SIM_SCENE must be exactly its absolute path.
newline='
'
for name in "plain.json" "with space.json" "it's.json" 'double"quote.json' '$(touch injected).json' \
  '`touch injected`.json' 'back\slash.json' '*.json' "-dash.json" "line${newline}break.json" \
  "trailing-newline${newline}" "'" "''"; do
  cp "$minimal" "$scratch/scenes/$name"
  got=$(cd "$scratch/scenes" && eval "$("$monitor" --print-env --scene "./$name")" &&
        printf '%s|' "$HALVEX_SIM_SCENE") || got="(not evaluated)"
  [ "$got" = "$scratch/scenes/$name|" ] || fail "scene '$name' came back as '$got'"
done
[ ! -e "$scratch/scenes/injected" ] || fail "a scene name ran a command"

# --- What the exports point at, and a host that uses them ---------------------
out=$(cd / && eval "$("$monitor" --print-env --scene "$minimal")" &&
      for d in "$VR_CONFIG_PATH" "$VR_LOG_PATH"; do [ -d "$d" ] || echo "no directory $d"; done &&
      [ -f "$VR_OVERRIDE/bin/linux64/vrclient.so" ] || echo "no runtime in $VR_OVERRIDE"
      [ -f "$HALVEX_LIBRARY" ] && case $HALVEX_LIBRARY in /*) ;; *) echo "relative library";; esac ||
        echo "no library $HALVEX_LIBRARY"
      [ ! -e "$VR_PATHREG_OVERRIDE" ] || echo "a path registry exists"
      "$host") || true
case $out in
  *"connected: yes"*"right controller: 3"*"trigger pressed at (0.25, 1, -0.5)"*) ;;
  *) fail "the host under the printed environment said: $out" ;;
esac
case $out in *"no "*|*"relative"*|*"registry"*) fail "$out" ;; esac

# --- Refusals: a message, no lines to evaluate, nothing left behind ------------
rm -rf "$scratch/tmp"/*
for args in "--frames 3" "--csv x.csv" "--plain" "--scene $scratch/no-such-scene.json"; do
  # shellcheck disable=SC2086 # the words of args are separate options
  if printed=$("$monitor" --print-env $args 2>"$scratch/err"); then
    fail "--print-env $args succeeded"
  fi
  [ -z "$printed" ] || fail "--print-env $args printed: $printed"
  [ -s "$scratch/err" ] || fail "--print-env $args gave no message"
done
if "$monitor" --print-env >/dev/full 2>"$scratch/err"; then fail "writing to a full disk succeeded"; fi
grep -q "cannot write the environment to standard output: No space left on device" "$scratch/err" ||
  fail "no message for a full disk: $(cat "$scratch/err")"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "refused runs left scratch directories: $(ls "$scratch/tmp")"

# --- The system runtime: only the library ------------------------------------
system=$("$monitor" --print-env --runtime system)
case $system in
  "export HALVEX_LIBRARY='/"*"'") ;;
  *) fail "--runtime system printed: $system" ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "print-env: all cases passed"
