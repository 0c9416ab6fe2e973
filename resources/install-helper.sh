#!/bin/sh
# Installs, updates or removes the fan helper "vek-helper" in the simulated
# machine (its system folders live under $SIMMAC_ROOT, by default /var/lib/simmac).
#
#   install-helper.sh               install or update, then start the helper
#   install-helper.sh --uninstall   stop the helper and remove it
#
# Runs as root. The helper to install is the one beside this script in the
# application bundle (Contents/MacOS/vek-helper, this script being in
# Contents/Resources). On this platform the script stands in for launchd: it
# writes the job description, starts the helper in the background with its
# standard error appended to the helper log, and records its process id.
set -eu

label="dev.morvane.fancontrol.helper"
fail() {
    printf 'install-helper: %s\n' "$*" >&2
    exit 1
}

root="${SIMMAC_ROOT:-/var/lib/simmac}"
case "$root" in
    /*) ;;
    *) fail "SIMMAC_ROOT must be an absolute path: $root" ;;
esac
root="${root%/}"

installed="$root/Library/PrivilegedHelperTools/$label"
plist="$root/Library/LaunchDaemons/$label.plist"
logdir="$root/Library/Logs/MorvaneFanControl"
log="$logdir/helper.log"
rundir="$root/var/run"
pidfile="$rundir/$label.pid"
socket="$rundir/xpc/$label.sock"

here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd -P) || fail "cannot find the folder of this script"
source_helper="$here/../MacOS/vek-helper"
job_description="$here/$label.plist"

[ "$(id -u)" -eq 0 ] || fail "must run as root"

# Root writes only into folders that nobody else can change under it: a real
# folder (no symbolic link), owned by root, writable by nobody else.
require_private_folder() {
    [ -d "$1" ] && [ ! -L "$1" ] || fail "not a folder: $1"
    set -- "$1" $(stat -c '%u %a' -- "$1")
    [ "$2" = 0 ] || fail "not owned by root: $1"
    case "$3" in
        *[2367]? | *[2367]) fail "writable by others than root: $1" ;;
    esac
}

# The recorded helper process, when it still runs the installed helper.
running_pid() {
    [ -f "$pidfile" ] || return 1
    pid=$(cat -- "$pidfile") || return 1
    case "$pid" in
        '' | *[!0-9]*) return 1 ;;
    esac
    exe=$(readlink -- "/proc/$pid/exe" 2>/dev/null) || return 1
    # A replaced or removed file reads "<path> (deleted)".
    [ "$exe" = "$installed" ] || [ "$exe" = "$installed (deleted)" ] || return 1
    printf '%s\n' "$pid"
}

stop_helper() {
    if pid=$(running_pid); then
        kill -TERM "$pid" 2>/dev/null || true
        # The helper gives the fans back and exits on SIGTERM; wait for it (an
        # ended process that nobody has reaped yet no longer has an executable).
        tries=0
        while readlink -- "/proc/$pid/exe" >/dev/null 2>&1; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ]; then
                kill -KILL "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.05
        done
    fi
    rm -f -- "$pidfile"
}

uninstall() {
    stop_helper
    rm -f -- "$installed" "$plist"
    printf 'install-helper: removed %s\n' "$label"
}

install() {
    [ -f "$source_helper" ] && [ -x "$source_helper" ] || fail "no helper to install at $source_helper"
    [ -f "$job_description" ] || fail "no job description at $job_description"

    stop_helper
    # A socket left by a helper that did not end cleanly would pass for a ready one.
    rm -f -- "$socket"
    require_private_folder "$root"
    for folder in "$root/Library" "$(dirname -- "$installed")" "$(dirname -- "$plist")" "$root/Library/Logs" \
        "$logdir" "$root/var" "$rundir"; do
        [ -e "$folder" ] || mkdir -m 0755 -- "$folder"
        require_private_folder "$folder"
    done

    # Copy into a fresh file beside the target, then rename, so the installed
    # file is never half written. The helper's signature is part of the file.
    copy=$(mktemp -- "$installed.XXXXXX") || fail "cannot write beside $installed"
    cp -- "$source_helper" "$copy" || { rm -f -- "$copy"; fail "cannot copy $source_helper"; }
    chmod 0755 -- "$copy"
    mv -f -- "$copy" "$installed"
    copy=$(mktemp -- "$plist.XXXXXX") || fail "cannot write beside $plist"
    cp -- "$job_description" "$copy" || { rm -f -- "$copy"; fail "cannot write $plist"; }
    chmod 0644 -- "$copy"
    mv -f -- "$copy" "$plist"

    SIMMAC_ROOT="$root" setsid "$installed" </dev/null >/dev/null 2>>"$log" &
    pid=$!
    copy=$(mktemp -- "$pidfile.XXXXXX") || fail "cannot write beside $pidfile"
    printf '%s\n' "$pid" >"$copy"
    mv -f -- "$copy" "$pidfile"

    # Ready once it listens; a helper that exits instead has failed to start.
    tries=0
    while [ ! -S "$socket" ]; do
        if ! readlink -- "/proc/$pid/exe" >/dev/null 2>&1; then
            rm -f -- "$pidfile"
            fail "the helper stopped at start; see $log"
        fi
        tries=$((tries + 1))
        [ "$tries" -le 200 ] || fail "the helper did not start listening within 10 s; see $log"
        sleep 0.05
    done
    printf 'install-helper: %s runs as process %s\n' "$label" "$pid"
}

case "$#:${1-}" in
    0:) install ;;
    1:--uninstall) uninstall ;;
    *) fail "usage: install-helper.sh [--uninstall]" ;;
esac
