# shellcheck shell=bash
# answer_help SCRIPT [ARGUMENT...]: when the first argument is -h or --help,
# prints the script's opening comment (what it does and how it is called) and
# ends the script with status 0, before it starts any of its work.
answer_help() {
    local script=$1
    shift
    case "${1:-}" in
    -h | --help) ;;
    *) return 0 ;;
    esac
    sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$script"
    exit 0
}
