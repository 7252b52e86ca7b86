#!/usr/bin/env bash
# The remote room across a real link: a sender and a host, each in a network
# namespace of its own, joined through a third namespace (the network) whose
# path from each of them runs through a VDE hub and a wirefilter (Debian's
# vde2; this works where the kernel has no netem). Each wirefilter delays by
# 10 ms +- 2.5 ms and loses 1 % of the packets, each way: the link from sender
# to host is 20 +- 5 ms and about 2 % loss in each direction.
#
#   sender ns: vs ==veth== ns on br-s  (the network ns, with tap A-s)
#              A-s <- vde_switch --hub -> wirefilter -> tap B-s on br-n
#   host ns:   vh ==veth== nh on br-h  (with tap A-h)
#              A-h <- vde_switch --hub -> wirefilter -> tap B-h on br-n
#
# The sender serves the built-in room beyond its loopback (with its token);
# the host reads it through --remote. Then the sender's path goes down until
# the host has seen the room silent, and up again until it has seen the room
# again; every press the host was there for arrives once.
#
# Usage: remote_netns_test.sh MONITOR [BENCH]   (root). With BENCH (the
# halvex_remote_bench), it then measures the host's latency across the link
# and what a cut of 1 s costs, and prints the figures.
#
# Each namespace is held by a process of its own (`unshare --net`), known by
# its pid: commands run in it through `nsenter --net`, links go to it with
# `ip link ... netns PID`. Nothing is mounted and nothing is named in
# /run/netns, so it runs where `ip netns` cannot, as in a chroot, whose `/`
# is no mount point.
#
# Without root, network namespaces or vde2 it says why and exits 77 (skipped:
# a failure where every suite must run, tests/skipped_by_design.txt). It cleans
# up everything it made (namespaces, bridges, taps, processes) and stops by
# itself: every process under `timeout`, every wait bounded; a namespace ends
# with its holder, once nothing else runs in it.
set -u
monitor=$1
bench=${2:-}
cannot() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
[[ $(id -u) -eq 0 ]] || cannot "needs root (network namespaces)"
command -v ip >/dev/null || cannot "needs ip (Debian package iproute2)"
command -v unshare >/dev/null && command -v nsenter >/dev/null ||
  cannot "needs unshare and nsenter (Debian package util-linux)"
command -v python3 >/dev/null || cannot "needs python3"
command -v vde_switch >/dev/null && command -v wirefilter >/dev/null ||
  cannot "needs vde_switch and wirefilter (Debian package vde2)"

id=$$
scratch=$(mktemp -d "${TMPDIR:-/tmp}/halvex-netns-test-XXXXXX")
chmod 755 "$scratch"
pids=()
groups=()
holders=()
failed=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  # The wirefilters' process groups and the hubs, by the ids they left.
  for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null; done
  for file in "$scratch"/hub-*.pid; do
    [[ -f $file ]] && kill "$(cat "$file")" 2>/dev/null
  done
  # With the last process in it a namespace goes, and with it its bridges,
  # taps and veth ends.
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits until `test -e FILE` or 10 s have passed.
wait_for_file() {
  for _ in $(seq 100); do
    [[ -e $1 ]] && return 0
    sleep 0.1
  done
  return 1
}

# hold: makes a network namespace, held by a process that does nothing else,
# and sets `held` to that process's pid. The holder sleeps longer than
# any run lasts (every step is bounded), so it ends by itself even if this
# script is killed outright.
[[ -e /proc/$$/ns/net ]] || cannot "needs /proc (namespaces are entered through it)"
own_ns=$(readlink /proc/$$/ns/net)
hold() {
  unshare --net -- sleep 600 </dev/null >/dev/null 2>"$scratch/hold.err" &
  local pid=$! ns
  holders+=("$pid")
  for _ in $(seq 100); do
    ns=$(readlink "/proc/$pid/ns/net" 2>/dev/null)
    if [[ -n $ns && $ns != "$own_ns" ]]; then
      held=$pid
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cannot "cannot make a network namespace: $(head -c 500 "$scratch/hold.err")"
}
# in_ns PID COMMAND...: runs COMMAND in the network namespace PID holds.
# A process started in the background calls nsenter itself, so that $! is the
# process (nsenter execs it) and not a shell around it that a signal misses.
in_ns() {
  nsenter --target "$1" --net -- "${@:2}"
}

hold && net=$held
hold && send=$held
hold && host=$held
in_ns "$net" ip link set lo up
in_ns "$net" ip link add "brn$id" type bridge || cannot "cannot make a bridge"
in_ns "$net" ip link set "brn$id" up
# One path for each side: a veth from its namespace to a bridge of its own,
# with tap A there and tap B on the network's bridge.
# side NAME NS ADDRESS MAC
side() {
  local name=$1 ns=$2 address=$3 mac=$4
  in_ns "$net" ip link add "n$name$id" type veth peer name "v$name$id" address "$mac" netns "$ns" ||
    cannot "cannot make a veth pair"
  in_ns "$ns" ip addr add "$address/24" dev "v$name$id"
  in_ns "$ns" ip link set lo up
  in_ns "$ns" ip link set "v$name$id" up
  in_ns "$net" ip link add "br$name$id" type bridge
  in_ns "$net" ip tuntap add dev "ta$name$id" mode tap 2>"$scratch/tap.err" ||
    cannot "cannot make a tap device through /dev/net/tun: $(head -c 500 "$scratch/tap.err")"
  in_ns "$net" ip tuntap add dev "tb$name$id" mode tap
  in_ns "$net" ip link set "n$name$id" master "br$name$id"
  in_ns "$net" ip link set "ta$name$id" master "br$name$id"
  in_ns "$net" ip link set "tb$name$id" master "brn$id"
  for link in "n$name$id" "ta$name$id" "tb$name$id" "br$name$id"; do
    in_ns "$net" ip link set "$link" up
  done
  local hub=$scratch/hub-$name
  in_ns "$net" vde_switch --daemon --hub --tap "ta$name$id" --sock "$hub" \
    --pidfile "$hub.pid" </dev/null >"$scratch/hub-$name.log" 2>&1 ||
    cannot "vde_switch does not start: $(cat "$scratch/hub-$name.log")"
  wait_for_file "$hub.pid" || cannot "vde_switch left no pid"
  # wirefilter -v reads its console on stdin: it is given one that never ends.
  in_ns "$net" setsid -f sh -c \
    "echo \$\$ >'$scratch/filter-$name.pid'; sleep infinity | exec wirefilter -v '$hub:tap://tb$name$id' -d 10+2.5 -l 1" \
    </dev/null >"$scratch/filter-$name.log" 2>&1
  wait_for_file "$scratch/filter-$name.pid" || cannot "wirefilter does not start"
  groups+=("$(cat "$scratch/filter-$name.pid")")
}
side s "$send" 10.231.0.1 02:48:58:00:00:01
side h "$host" 10.231.0.2 02:48:58:00:00:02
# Two hosts only: their addresses are known, so no ARP goes lost on the link.
in_ns "$send" ip neigh replace 10.231.0.2 lladdr 02:48:58:00:00:02 dev "vs$id" nud permanent
in_ns "$host" ip neigh replace 10.231.0.1 lladdr 02:48:58:00:00:01 dev "vh$id" nud permanent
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

token=netns-test-token-0123456789
export TMPDIR=$scratch XDG_CONFIG_HOME=$scratch
nsenter --target "$send" --net -- timeout 60 "$monitor" --plain --rate 50 --web 10.231.0.1:8080 \
  --web-token "$token" >"$scratch/sender.out" 2>"$scratch/sender.err" &
pids+=($!)
for _ in $(seq 100); do grep -q " web=http://" "$scratch/sender.out" 2>/dev/null && break; sleep 0.1; done
grep -q " web=http://10.231.0.1:8080/" "$scratch/sender.out" || {
  cat "$scratch/sender.err" >&2
  fail "the sender did not start"
  exit 1
}

nsenter --target "$host" --net -- timeout 60 "$monitor" --json --rate 50 \
  --remote "http://10.231.0.1:8080/frames?token=$token" >"$scratch/host.out" 2>"$scratch/host.err" &
hostpid=$!
pids+=($hostpid)
wait_for tracked 0 || {
  fail "the host never read the room: $(head -c 2000 "$scratch/host.err")"
  cat "$scratch"/hub-*.log "$scratch"/filter-*.log >&2
}
in_ns "$net" ip link set "tbs$id" down
wait_for silent "$(wc -l <"$scratch/host.out")" || fail "the host never saw the room silent"
in_ns "$net" ip link set "tbs$id" up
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

if [[ -n $bench && $failed -eq 0 ]]; then
  # The benchmark's sender, run in the sender's namespace at the address the
  # host reaches; the benchmark itself is the host.
  # The benchmark reads the URL from the first line on the sender's stderr
  # and adds "frames": here the stream's, with the token.
  cat >"$scratch/sender-in-ns" <<EOF
#!/bin/sh
args=""
for arg in "\$@"; do
  [ "\$arg" = 127.0.0.1:0 ] && arg=10.231.0.1:8081
  args="\$args '\$arg'"
done
echo "sender: web view at http://10.231.0.1:8081/frames?token=$token&" >&2
eval "exec nsenter --target '$send' --net -- timeout 60 '$monitor' --web-token '$token' \$args 2>'$scratch/bench-sender.err'"
EOF
  chmod 755 "$scratch/sender-in-ns"
  in_ns "$host" timeout 60 "$bench" "$scratch/sender-in-ns" latency 90 10 |
    sed 's/^/measured: /'
  # A cut of 1 s: from the path's return to the host's first frame that reads
  # the room again, and the presses lost.
  nsenter --target "$send" --net -- timeout 60 "$monitor" --plain --rate 90 --web 10.231.0.1:8082 \
    --web-token "$token" >"$scratch/sender2.out" 2>"$scratch/sender2.err" &
  sender2=$!
  pids+=($sender2)
  for _ in $(seq 100); do grep -q " web=http://" "$scratch/sender2.out" 2>/dev/null && break; sleep 0.1; done
  : >"$scratch/host.out"
  nsenter --target "$host" --net -- timeout 60 "$monitor" --json --rate 90 \
    --remote "http://10.231.0.1:8082/frames?token=$token" >"$scratch/host.out" 2>"$scratch/host.err" &
  host2=$!
  pids+=($host2)
  wait_for tracked 0 || fail "the host never read the room"
  in_ns "$net" ip link set "tbs$id" down
  sleep 1
  in_ns "$net" ip link set "tbs$id" up
  lines_at=$(wc -l <"$scratch/host.out")
  wait_for tracked "$lines_at" || fail "the host never read the room again"
  python3 - "$scratch/host.out" <<'PY'
import json, sys
frames = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
silent = [f["time"] for f in frames if f["trackers"]["count"] == 0]
if silent:
    print(f"measured: a 1 s cut: the host served the room as lost (every pose invalid) for "
          f"{silent[-1] - silent[0] + 1 / 90:.2f} s")
PY
  sleep 4
  kill -INT "$sender2"
  wait "$sender2"
  sent=$(grep -c "^press " "$scratch/sender2.out")
  wait_for presses $((sent - 1))
  kill -INT "$host2"
  wait "$host2"
  read=$(python3 -c 'import json,sys; print(sum(len(json.loads(l)["trigger"]) for l in open(sys.argv[1])))' "$scratch/host.out")
  echo "measured: presses sent $sent, read $read; host said: $(grep -c . "$scratch/host.err") lines"
  cat "$scratch/host.err"
fi
exit $failed
