#!/bin/sh
# The web view as curl, a client this project did not write, meets it: a
# Range far beyond an asset gets that asset and nothing more, and a stream
# read with `curl -N` through a `--frames` run gets every frame to the last
# one, then the `end` event, and then the connection's close. HEAD (curl -I)
# gets GET's head without its content, and every answer carries the page's
# security policy and a Date from the system clock.
# Usage: web_curl_test.sh MONITOR CURL ROOM_JS SCRATCH_PARENT
set -eu
monitor=$1 curl=$2 room_js=$3 parent=$4
frames=200

mkdir -p "$parent"
scratch=$(mktemp -d "$parent/web-curl-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

unset HALVEX_SIM_SCENE
# There before the monitor starts: the background job may open it late.
: >"$scratch/out"
TMPDIR=$scratch "$monitor" --plain --web 127.0.0.1:0 --rate 20 --frames "$frames" \
  >"$scratch/out" 2>"$scratch/err" </dev/null &
pid=$!
# The address, from the connect line (30 s at most, for a loaded machine).
url=""
tries=0
while [ -z "$url" ] && [ $tries -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
  url=$(sed -n 's/^connect .* web=\(http:[^ ]*\).*/\1/p' "$scratch/out")
  [ -n "$url" ] || sleep 0.05
  tries=$((tries + 1))
done
if [ -z "$url" ]; then
  kill "$pid" 2>/dev/null || true
  echo "FAIL: the monitor named no web view: $(cat "$scratch/err")" >&2
  exit 1
fi

"$curl" -sS -N --max-time 120 "${url}frames" >"$scratch/events" 2>"$scratch/curl-err" &
stream=$!

size=$(wc -c <"$room_js")
got=$("$curl" -sS --max-time 30 -H 'Range: bytes=0-1000000000000' -o "$scratch/range" \
      -w '%{http_code} %{size_download}' "${url}room.js") || got="(curl failed)"
[ "$got" = "200 $size" ] || fail "Range beyond room.js: '$got', wanted '200 $size'"
cmp -s "$scratch/range" "$room_js" || fail "Range beyond room.js: not the file itself"
got=$("$curl" -sS --max-time 30 -H 'Range: bytes=10000-' -o /dev/null -w '%{http_code} %{size_download}' \
      "${url}room.js") || got="(curl failed)"
[ "$got" = "200 $size" ] || fail "Range from 10000 on: '$got', wanted '200 $size'"
got=$("$curl" -sS -0 --max-time 30 -o /dev/null -w '%{http_code} %{http_version}' "${url}favicon.ico") ||
  got="(curl failed)"
[ "$got" = "204 1" ] || [ "$got" = "204 1.0" ] || fail "favicon over HTTP/1.0: '$got', wanted '204 1.0'"

# HEAD of the page: GET's status and length, no content, the policy and the date.
page_size=$("$curl" -sS --max-time 30 -o /dev/null -w '%{size_download}' "$url") || page_size=""
before=$(date -u +%s)
got=$("$curl" -sS -I --max-time 30 -o "$scratch/head" -w '%{http_code} %{size_download}' "$url") ||
  got="(curl failed)"
after=$(date -u +%s)
[ "$got" = "200 0" ] || fail "HEAD /: '$got', wanted '200 0'"
tr -d '\r' <"$scratch/head" >"$scratch/head-lines"
grep -qx "Content-Length: $page_size" "$scratch/head-lines" ||
  fail "HEAD /: no Content-Length $page_size: $(cat "$scratch/head-lines")"
grep -qx "Content-Security-Policy: default-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'" \
  "$scratch/head-lines" || fail "HEAD /: not the page's policy: $(cat "$scratch/head-lines")"
grep -qx 'X-Frame-Options: DENY' "$scratch/head-lines" || fail "HEAD /: no X-Frame-Options: DENY"
date_line=$(sed -n 's/^Date: //p' "$scratch/head-lines")
printf '%s\n' "$date_line" |
  grep -Eqx '(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT' ||
  fail "HEAD /: Date '$date_line' is no IMF-fixdate"
stamp=$(LC_ALL=C date -u -d "$date_line" +%s 2>/dev/null) || stamp=0
[ "$stamp" -ge "$before" ] && [ "$stamp" -le $((after + 1)) ] ||
  fail "HEAD /: Date '$date_line' is not the clock's ($before..$after)"
# A method neither GET nor HEAD names both.
got=$("$curl" -sS -X PUT --max-time 30 -D "$scratch/put" -o /dev/null -w '%{http_code}' "$url") ||
  got="(curl failed)"
[ "$got" = "405" ] || fail "PUT /: '$got', wanted 405"
tr -d '\r' <"$scratch/put" | grep -qx 'Allow: GET, HEAD' || fail "PUT /: no Allow: GET, HEAD"

status=0
wait "$pid" || status=$?
[ $status -eq 0 ] || fail "the monitor ended with $status: $(cat "$scratch/err")"
wait "$stream" || fail "curl -N ended with $?: $(cat "$scratch/curl-err")"

last=$(sed -n 's/^data: {"frame":\([0-9]*\),.*/\1/p' "$scratch/events" | tail -n 1)
[ "$last" = "$frames" ] || fail "the stream's last frame is '$last', not $frames"
# Every frame taken from the first the stream sent, none missed: the events'
# ids count the frames taken one after another, while the frame numbers (slots of the grid, which a
# loaded machine may skip) only rise. The end is the stream's last event.
sed -n 's/^id: \([0-9]*\)$/\1/p' "$scratch/events" |
  awk 'NR > 1 && $1 != previous + 1 { bad = 1 } { previous = $1 } END { exit bad || NR == 0 }' ||
  fail "the stream missed frames: ids $(sed -n 's/^id: //p' "$scratch/events" | tr '\n' ' ' | cut -c1-200)"
sed -n 's/^data: {"frame":\([0-9]*\),.*/\1/p' "$scratch/events" |
  awk 'NR > 1 && $1 <= previous { bad = 1 } { previous = $1 } END { exit bad }' ||
  fail "the stream's frame numbers do not rise"
tail -n 3 "$scratch/events" | head -n 2 | tr '\n' '|' >"$scratch/end"
[ "$(cat "$scratch/end")" = 'event: end|data: {"end":true}|' ] ||
  fail "the stream does not end with its end event: $(tail -n 3 "$scratch/events")"

[ $failures -eq 0 ] || exit 1
echo "web_curl_test: passed (the stream's last frame: $last)"
