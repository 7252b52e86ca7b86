#!/bin/sh
# halvex-monitor --print-env as a user's shell takes it: evaluated by a POSIX
# shell, then a host run with only what it exported.
# Usage: print_env_test.sh MONITOR C_HOST MINIMAL_SCENE. Not as root, the
# case of another user's directory cannot be made: the rest runs, and it
# exits 77 (skipped) naming that case.
set -eu
monitor=$1 host=$2 minimal=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/halvex-print-env-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/scenes"
# The directory --print-env keeps for the shell goes here, to be seen.
export TMPDIR="$scratch/tmp"
unset HALVEX_SIM_SCENE HALVEX_SIM_REMOTE VR_OVERRIDE VR_CONFIG_PATH VR_LOG_PATH VR_PATHREG_OVERRIDE \
  HALVEX_LIBRARY XDG_RUNTIME_DIR
kept="$TMPDIR/halvex-env-$(id -u)"
cr=$(printf '\r')
failures=0
skipped=""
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

# --- Line ends: what each shell reads -----------------------------------------
# sh keeps a CR as part of the value; cmd.exe and PowerShell read CR LF.
for shell in sh cmd powershell; do
  "$monitor" --print-env=$shell --scene "$minimal" >"$scratch/lines" || fail "--print-env=$shell failed"
  [ "$(wc -l <"$scratch/lines")" -ge 5 ] || fail "--print-env=$shell: $(cat "$scratch/lines")"
  crs=$(tr -cd '\r' <"$scratch/lines" | wc -c)
  lfs=$(tr -cd '\n' <"$scratch/lines" | wc -c)
  if [ $shell = sh ]; then want=0; else want=$lfs; fi
  [ "$crs" -eq "$want" ] || fail "--print-env=$shell: $crs CRs for $lfs lines"
  if [ $shell != sh ] && grep -v "$cr\$" "$scratch/lines" >/dev/null; then
    fail "--print-env=$shell: a line without CR LF"
  fi
done

# --- One directory per user, reused -------------------------------------------
rm -rf "$scratch/tmp"/*
first=$(eval "$("$monitor" --print-env)" && echo "$VR_CONFIG_PATH")
# Two shells at once get the same directory, both whole.
"$monitor" --print-env >"$scratch/a" 2>&1 & a=$!
"$monitor" --print-env >"$scratch/b" 2>&1 & b=$!
wait $a || fail "one of two calls at once failed: $(cat "$scratch/a")"
wait $b || fail "one of two calls at once failed: $(cat "$scratch/b")"
cmp -s "$scratch/a" "$scratch/b" || fail "two calls at once printed different lines"
second=$(eval "$(cat "$scratch/a")" && echo "$VR_CONFIG_PATH")
[ "$first" = "$kept/config" ] && [ "$second" = "$first" ] || fail "config in '$first', then '$second'"
[ "$(ls -A "$scratch/tmp")" = "halvex-env-$(id -u)" ] || fail "the temp dir holds: $(ls "$scratch/tmp")"
[ "$(stat -c %a "$kept")" = 700 ] || fail "$kept has mode $(stat -c %a "$kept")"
# A runtime directory, where there is one, holds it instead.
mkdir -m 700 "$scratch/run"
inrun=$(XDG_RUNTIME_DIR="$scratch/run" && export XDG_RUNTIME_DIR &&
        eval "$("$monitor" --print-env)" && echo "$VR_LOG_PATH")
[ "$inrun" = "$scratch/run/halvex-env/log" ] || fail "with XDG_RUNTIME_DIR the log is in '$inrun'"

# What is at that name and not the user's own is refused, never used.
refused() {
  if printed=$("$monitor" --print-env 2>"$scratch/err"); then
    fail "$1: --print-env used it: $printed"
  elif ! grep -q "refusing the directory $kept: $2" "$scratch/err"; then
    fail "$1: the message was: $(cat "$scratch/err")"
  fi
  rm -rf "$kept"
}
rm -rf "$kept"
mkdir "$scratch/elsewhere"
ln -s "$scratch/elsewhere" "$kept"
refused "a symbolic link" "it is a symbolic link"
mkdir -m 777 "$kept"
chmod 777 "$kept"
refused "mode 0777" "its mode is 0777, not 0700"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 700 "$kept"
  chown nobody "$kept"
  refused "another user's" "it belongs to user $(id -u nobody), not to you (0)"
else
  skipped="a directory of another user's: making one takes root"
fi

# A scene puts aside a remote room an earlier call named.
out=$(eval "$("$monitor" --print-env --remote http://127.0.0.1:9/frames)" &&
      eval "$("$monitor" --print-env --scene "$minimal")" &&
      printf 'remote=[%s] ' "$HALVEX_SIM_REMOTE" && "$host") || true
case $out in
  "remote=[] connected: yes"*"right controller: 3"*) ;;
  *) fail "a scene after a remote room gave: $out" ;;
esac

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
[ -z "$(ls -A "$scratch/tmp")" ] || fail "refused runs left directories: $(ls "$scratch/tmp")"
if "$monitor" --print-env >/dev/full 2>"$scratch/err"; then fail "writing to a full disk succeeded"; fi
grep -q "cannot write the environment to standard output: No space left on device" "$scratch/err" ||
  fail "no message for a full disk: $(cat "$scratch/err")"

# --- The system runtime: only the library ------------------------------------
system=$("$monitor" --print-env --runtime system)
case $system in
  "export HALVEX_LIBRARY='/"*"'") ;;
  *) fail "--runtime system printed: $system" ;;
esac

[ "$failures" -eq 0 ] || exit 1
if [ -n "$skipped" ]; then
  echo "print-env: the other cases passed; skipped: $skipped"
  exit 77
fi
echo "print-env: all cases passed"
