#!/usr/bin/env bash
# zarvik.exe beside its outputs on a disk with no room left: every join fails
# with the disk named as full, and each run leaves no temporary file of its
# own behind, not even an empty one; one left empty by an earlier run is
# cleared away.
#
#   full_disk_test.sh ZARVIK_EXE
#
# WINEPREFIX names the (already made) wine prefix to run in. Making and
# mounting the small disk needs root and a loop device: skipped (77) without
# them, unless CI=true.
set -euo pipefail
zarvik_exe=$1
export WINEDEBUG=-all

source "$(dirname "$0")/../support/end_to_end.sh" full
[ "$(id -u)" = 0 ] || skip "mounting a small disk needs root"

disk="$work/disk"
mkdir "$disk"
unmount_disk() { umount "$disk" 2>/dev/null || true; }
at_exit+=(unmount_disk)

# A small ext4 disk (its directory has room for new names, its blocks none).
size=$(stat -c %s "$zarvik_exe")
truncate -s $((size + 8 * 1024 * 1024)) "$work/disk.img"
mkfs.ext4 -q -m 0 "$work/disk.img" || skip "cannot make an ext4 file system here (e2fsprogs)"
mount -o loop "$work/disk.img" "$disk" || skip "cannot mount a disk image here (no loop device)"
cp "$zarvik_exe" "$disk/zarvik.exe"
# An earlier run's empty leftover, as the runs before this fix left them.
: >"$disk/.zarvik-aaaaaa.part"
# Filled to the last block.
head -c $((16 * 1024 * 1024)) /dev/zero >"$disk/filler" 2>/dev/null || true
sync
# Bigger than what is read whole, so that its copy starts and meets the full disk.
head -c $((20 * 1024 * 1024)) /dev/urandom >"$work/a.mpg"

for run in 1 2; do
    status=0
    (cd "$work" && wine "$disk/zarvik.exe" a.mpg >"$work/out" 2>"$work/err") || status=$?
    [ "$status" = 1 ] || fail "run $run on a full disk ended with status $status"
    grep -q "disk is full" "$work/err" || fail "run $run did not say the disk is full: $(cat "$work/err")"
    left=$(cd "$disk" && ls -A | grep -v -x -e zarvik.exe -e filler -e lost+found || true)
    [ -z "$left" ] || fail "run $run left in the program's folder: $left"
done

if [ "$failures" -gt 0 ]; then
    echo "--- standard error of the last run"
    cat "$work/err"
    exit 1
fi
echo "PASS"
