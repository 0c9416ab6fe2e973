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
# writes the job description and starts a supervisor (helper-supervisor.sh,
# copied beside the installed helper), which runs the helper in the background
# with its standard error appended to the helper log, records its process id
# and, as the job's KeepAlive asks, starts it again when it ends
# unsuccessfully. Both process ids are recorded; uninstalling stops both.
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
supervisor="$installed.supervisor"
plist="$root/Library/LaunchDaemons/$label.plist"
rundir="$root/var/run"
pidfile="$rundir/$label.pid"
supervisor_pidfile="$rundir/$label.supervisor.pid"
socket="$rundir/xpc/$label.sock"

here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd -P) || fail "cannot find the folder of this script"
source_helper="$here/../MacOS/vek-helper"
source_supervisor="$here/helper-supervisor.sh"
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

# The recorded supervisor, when it still runs the installed supervisor script.
running_supervisor() {
    [ -f "$supervisor_pidfile" ] || return 1
    pid=$(cat -- "$supervisor_pidfile") || return 1
    case "$pid" in
        '' | *[!0-9]*) return 1 ;;
    esac
    # Started through its first line: "/bin/sh <supervisor> ...".
    script=$(tr '\000' '\n' <"/proc/$pid/cmdline" 2>/dev/null | sed -n 2p) || return 1
    [ "$script" = "$supervisor" ] || return 1
    printf '%s\n' "$pid"
}

# Waits until the process has ended (an ended process that nobody has reaped
# yet is a zombie), at most 5 s; then kills it.
wait_gone() {
    tries=0
    while [ -d "/proc/$1" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            kill -KILL "$1" 2>/dev/null || true
            break
        fi
        sleep 0.05
    done
}

stop_helper() {
    # The supervisor first, so that it does not start the helper again; it
    # stops the helper and waits for it.
    if pid=$(running_supervisor); then
        kill -TERM "$pid" 2>/dev/null || true
        wait_gone "$pid"
    fi
    rm -f -- "$supervisor_pidfile"
    # The helper gives the fans back and exits on SIGTERM; wait for it.
    if pid=$(running_pid); then
        kill -TERM "$pid" 2>/dev/null || true
        wait_gone "$pid"
    fi
    rm -f -- "$pidfile"
}

uninstall() {
    stop_helper
    rm -f -- "$installed" "$supervisor" "$plist"
    printf 'install-helper: removed %s\n' "$label"
}

install() {
    [ -f "$source_helper" ] && [ -x "$source_helper" ] || fail "no helper to install at $source_helper"
    [ -f "$job_description" ] || fail "no job description at $job_description"
    [ -f "$source_supervisor" ] || fail "no supervisor at $source_supervisor"

    # The helper log is where the job description sends the helper's standard
    # error: a file in a folder of its own under /Library/Logs.
    log_path=$(sed -n '/<key>StandardErrorPath<\/key>/{n;s/^[[:space:]]*<string>\(.*\)<\/string>[[:space:]]*$/\1/p;}' \
        "$job_description" 2>/dev/null) || log_path=""
    case "$log_path" in
        */../* | */./* | *//* | /Library/Logs/*/*/*) fail "unexpected log path in the job description: $log_path" ;;
        /Library/Logs/?*/?*) ;;
        *) fail "unexpected log path in the job description: $log_path" ;;
    esac
    log="$root$log_path"
    logdir=$(dirname -- "$log")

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
    copy=$(mktemp -- "$supervisor.XXXXXX") || fail "cannot write beside $supervisor"
    cp -- "$source_supervisor" "$copy" || { rm -f -- "$copy"; fail "cannot copy $source_supervisor"; }
    chmod 0755 -- "$copy"
    mv -f -- "$copy" "$supervisor"
    copy=$(mktemp -- "$plist.XXXXXX") || fail "cannot write beside $plist"
    cp -- "$job_description" "$copy" || { rm -f -- "$copy"; fail "cannot write $plist"; }
    chmod 0644 -- "$copy"
    mv -f -- "$copy" "$plist"

    # The helper's log belongs to root and is readable by everyone (the report's
    # diagnostics read it), whatever umask the caller runs with: created here,
    # before the supervisor appends to it, and its mode set even when it exists.
    if [ -L "$log" ] || { [ -e "$log" ] && [ ! -f "$log" ]; }; then
        fail "not a plain file: $log"
    fi
    (umask 077 && : >>"$log") || fail "cannot create $log"
    chown 0:0 -- "$log" && chmod 0644 -- "$log" || fail "cannot set the mode of $log"

    rm -f -- "$pidfile"
    SIMMAC_ROOT="$root" setsid "$supervisor" "$installed" "$log" "$pidfile" </dev/null >/dev/null 2>&1 &
    supervisor_pid=$!
    copy=$(mktemp -- "$supervisor_pidfile.XXXXXX") || fail "cannot write beside $supervisor_pidfile"
    printf '%s\n' "$supervisor_pid" >"$copy"
    mv -f -- "$copy" "$supervisor_pidfile"

    # Ready once it listens; a helper that exits instead has failed to start.
    tries=0
    while [ ! -S "$socket" ]; do
        if [ -f "$pidfile" ] && ! running_pid >/dev/null; then
            stop_helper
            fail "the helper stopped at start; see $log"
        fi
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            stop_helper
            fail "the helper did not start listening within 10 s; see $log"
        fi
        sleep 0.05
    done
    pid=$(running_pid) || pid="?"
    printf 'install-helper: %s runs as process %s (supervisor %s)\n' "$label" "$pid" "$supervisor_pid"
}

case "$#:${1-}" in
    0:) install ;;
    1:--uninstall) uninstall ;;
    *) fail "usage: install-helper.sh [--uninstall]" ;;
esac
