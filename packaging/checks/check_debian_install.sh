#!/bin/sh
# check_debian_install.sh PACKAGES_DIR WORK_DIR: installs the Debian packages
# that check_debian_package.cmake made (PACKAGES_DIR/*.deb) with dpkg -i into
# a copy of this system, uses them there as a user would, with no PYTHONPATH
# and no Octave path set, then purges them and looks for what they left.
# The copy is an overlay of / in a mount namespace of this script's own: what
# dpkg writes goes to a scratch layer that vanishes with the namespace, and the
# system itself is left as it was. Needs root (exit 77, skipped, without it).
set -eu
packages=$1
work=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing with dpkg into an overlay of / needs root"
  exit 77
fi
if [ "${HALVEX_DEBIAN_INSTALL_NAMESPACE:-}" != "$work" ]; then
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "skipped: no mount namespace can be made here (unshare --mount)"
    exit 77
  fi
  mkdir -p "$work"
  HALVEX_DEBIAN_INSTALL_NAMESPACE=$work exec unshare --mount --propagation private "$0" "$@"
fi

fail() {
  echo "check_debian_install: $*" >&2
  exit 1
}

# --- The copy of the system ---------------------------------------------------
mount -t tmpfs tmpfs "$work"
mkdir "$work/upper" "$work/scratch" "$work/root"
if ! mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/scratch" \
  "$work/root" 2>"$work/mount.err"; then
  echo "skipped: no overlay of / can be mounted here: $(head -c 200 "$work/mount.err")"
  exit 77
fi
root=$work/root
mount --bind /proc "$root/proc"
mount --bind /dev "$root/dev"
mkdir "$root/halvex-packages"
cp "$packages"/*.deb "$root/halvex-packages/"

# A command in the copy, as root, with a plain environment.
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TMPDIR=/tmp "$@"
}
# What `halvex-monitor --print-env` exports for the minimal scene, then the
# command; HALVEX_LIBRARY unset, so that the library is found as installed.
under_print_env() {
  in_root /bin/sh -c 'cd / && eval "$(halvex-monitor --print-env --scene /usr/share/halvex/scenes/minimal.json)" && unset HALVEX_LIBRARY && exec "$@"' sh "$@"
}
expect() {
  what=$1 expected=$2 got=$3
  [ "$got" = "$expected" ] || fail "$what: expected '$expected', got '$got'"
}

# --- Installed with dpkg ------------------------------------------------------
in_root sh -c 'dpkg -i /halvex-packages/*.deb' >"$work/dpkg-install.log" 2>&1 ||
  fail "dpkg -i failed: $(tail -n 5 "$work/dpkg-install.log")"
names=$(for deb in "$root"/halvex-packages/*.deb; do dpkg-deb -f "$deb" Package; done)

# --- Used as a user would -------------------------------------------------------
python_dir=/usr/lib/python3/dist-packages/halvex
expect "import halvex with no PYTHONPATH" "$python_dir/__init__.py" \
  "$(in_root /usr/bin/python3 -c 'import halvex; print(halvex.__file__)')"
# Compiled when installed, as Debian's python3 packages are.
ls "$root$python_dir/__pycache__/"__init__.*.pyc >/dev/null 2>&1 ||
  fail "python3-halvex's postinst compiled nothing into $python_dir/__pycache__"
expect "the installed Python module under --print-env" \
  "0 3 /usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libHalvex.so.1" \
  "$(under_print_env /usr/bin/python3 -c 'import halvex; vr = halvex.load(); import os; where = os.path.realpath(os.path.dirname(vr.file)); print(vr.init(), vr.right_controller(), os.path.join(where, os.path.basename(vr.file)))')"
mex_dir=$(mkoctfile -p LOCALAPIOCTFILEDIR)
expect "halvex in Octave with no path set" "$mex_dir/halvex.mex 0 3" \
  "$(under_print_env octave-cli --norc --no-history --quiet --eval "printf('%s %d %g\n', which('halvex'), halvex('init'), halvex('right'))")"
in_root octave-cli --norc --no-history --quiet --eval 'help halvex' |
  grep -q 'The state of a VR tracking system' || fail "'help halvex' shows no help"
# A C host built from the installed example and the development package.
in_root sh -c 'cc -std=c99 -Wall -Werror -o /tmp/halvex_host /usr/share/doc/halvex-tools/examples/c/halvex_host.c $(pkg-config --cflags --libs halvex)' ||
  fail "the installed C example does not build against libhalvex-dev"
under_print_env /tmp/halvex_host | grep -q '^right controller: 3$' ||
  fail "the installed C example sees no simulated runtime"

# --- Purged ---------------------------------------------------------------------
# shellcheck disable=SC2086 # one word per package
in_root dpkg --purge $names >"$work/dpkg-purge.log" 2>&1 ||
  fail "dpkg --purge failed: $(tail -n 5 "$work/dpkg-purge.log")"
# What is left in the scratch layer under /usr and is neither a whiteout (a
# file removed from /) nor a directory / has: left by the packages.
left=$(cd "$work/upper" && find usr ! -type c \
  -exec sh -c 'for path; do [ -d "$path" ] && [ -d "/$path" ] || echo "/$path"; done' sh {} +)
[ -z "$left" ] || fail "left after dpkg --purge: $(echo "$left" | head -n 10 | tr '\n' ' ')"
echo "installed, used and purged: $(echo $names)"
