#!/usr/bin/env bash
# The remote room across a real link: two network namespaces joined by a veth
# pair, each side delayed 20 ms with 2 % loss (tc netem). The sender serves the
# built-in room beyond the loopback (with its token); the host reads it through
# --remote. Then the link goes down until the host has seen the room silent, and
# up again until it has seen the room again. Needs root, network
# namespaces and netem: without them it says why and exits 77 (skipped). It
# cleans up after itself and stops by itself (every process under `timeout`).
set -u
monitor=$1
skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
[[ $(id -u) -eq 0 ]] || skip "needs root (network namespaces)"
command -v ip >/dev/null && command -v tc >/dev/null || skip "needs ip and tc (iproute2)"
command -v python3 >/dev/null || skip "needs python3"

id=$$
send=hx-send-$id host=hx-host-$id
scratch=$(mktemp -d "${TMPDIR:-/tmp}/halvex-netns-test-XXXXXX")
pids=()
failed=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip netns del "$send" 2>/dev/null
  ip netns del "$host" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits (30 s at most) until the host's --json frames so far show what is
# asked: "tracked FROM" (a frame from the FROMth on counts the room's three
# trackers), "silent FROM" (one counts none), "frames N" (N frames written) or
# "presses N" (N presses read).
wait_for() {
  python3 - "$scratch/host.out" "$1" "$2" <<'PY'
import json, sys, time
path, what, number = sys.argv[1], sys.argv[2], int(sys.argv[3])
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    frames = []
    for line in open(path):
        try:
            frames.append(json.loads(line))
        except ValueError:
            pass  # the line being written
    counts = [f["trackers"]["count"] for f in frames]
    if ((what == "tracked" and 3 in counts[number:]) or
            (what == "silent" and 0 in counts[number:]) or
            (what == "frames" and len(frames) >= number) or
            (what == "presses" and sum(len(f["trigger"]) for f in frames) >= number)):
        sys.exit(0)
    time.sleep(0.05)
sys.exit(1)
PY
}

ip netns add "$send" 2>/dev/null || skip "cannot make a network namespace"
ip netns add "$host" 2>/dev/null || skip "cannot make a network namespace"
ip link add "vs$id" netns "$send" type veth peer name "vh$id" netns "$host" 2>/dev/null ||
  skip "cannot make a veth pair"
ip -n "$send" addr add 10.231.0.1/24 dev "vs$id"
ip -n "$host" addr add 10.231.0.2/24 dev "vh$id"
for side in "$send:vs$id" "$host:vh$id"; do
  ip -n "${side%%:*}" link set lo up
  ip -n "${side%%:*}" link set "${side#*:}" up
  tc -n "${side%%:*}" qdisc add dev "${side#*:}" root netem delay 20ms loss 2% 2>/dev/null ||
    skip "no netem in this kernel (tc: qdisc netem unknown)"
done

token=netns-test-token-0123456789
export TMPDIR=$scratch XDG_CONFIG_HOME=$scratch
ip netns exec "$send" timeout 60 "$monitor" --plain --rate 50 --web 10.231.0.1:8080 \
  --web-token "$token" >"$scratch/sender.out" 2>"$scratch/sender.err" &
pids+=($!)
for _ in $(seq 100); do grep -q " web=http://" "$scratch/sender.out" 2>/dev/null && break; sleep 0.1; done
grep -q " web=http://10.231.0.1:8080/" "$scratch/sender.out" || {
  cat "$scratch/sender.err" >&2
  fail "the sender did not start"
  exit 1
}

ip netns exec "$host" timeout 60 "$monitor" --json --rate 50 \
  --remote "http://10.231.0.1:8080/frames?token=$token" >"$scratch/host.out" 2>"$scratch/host.err" &
hostpid=$!
pids+=($hostpid)
wait_for tracked 0 || fail "the host never read the room"
ip -n "$send" link set "vs$id" down
wait_for silent "$(wc -l <"$scratch/host.out")" || fail "the host never saw the room silent"
ip -n "$send" link set "vs$id" up
wait_for tracked "$(wc -l <"$scratch/host.out")" || fail "the host never read the room again"
wait_for frames 150 || fail "the host wrote too few frames"
# The sender ends first: every press it made has been sent, and the host reads
# them all (but the first, which may come before it).
kill -INT "${pids[0]}"
wait "${pids[0]}" || fail "the sender ended with status $?"
sent=$(grep -c "^press " "$scratch/sender.out")
wait_for presses $((sent - 1)) || fail "the host never read the presses sent"
kill -INT "$hostpid"
wait "$hostpid" || fail "the host ended with status $?: $(cat "$scratch/host.err")"

python3 - "$scratch/host.out" "$scratch/sender.out" <<'PY' || failed=1
import json, sys
frames = [json.loads(line) for line in open(sys.argv[1])]
sent = sum(1 for line in open(sys.argv[2]) if line.startswith("press "))
counts = [f["trackers"]["count"] for f in frames]
presses = sum(len(f["trigger"]) for f in frames)
ok = True
def check(good, message):
    global ok
    if not good:
        print("FAIL:", message, file=sys.stderr)
        ok = False
check(len(frames) > 100, f"only {len(frames)} frames")
check(all(f["right"] and f["right"]["index"] == 4 for f in frames), "the right hand is not 4")
# Tracked, then (the link down) every pose invalid, then tracked again.
first = counts.index(3) if 3 in counts else len(counts)
down = counts.index(0, first) if 0 in counts[first:] else len(counts)
check(3 in counts[down:], f"tracker counts: {counts}")
# Lossless through the loss and the cut: every press from the first one the
# host was there for (the first, at 1 s, may come before it).
check(sent - 1 <= presses <= sent, f"{presses} presses read of {sent} sent")
sys.exit(0 if ok else 1)
PY
grep -q "$token" "$scratch/host.err" && fail "the host printed the token"
exit $failed
