# What the tests' private sound servers (private-pulse, private-pipewire)
# share: stopping a process by the pid it recorded, waiting for the server to
# answer, and the command line. Sourced, not run; the sourcing script defines
#
#   server_start DIR   starts the server whose files live in DIR, its
#                      PulseAudio socket at DIR/native (or, for clients, the
#                      address in DIR/address when it writes one) and the
#                      process that answers on it recorded in DIR/pid;
#                      returns once it answers with its two sinks
#   server_stop DIR    stops whatever of it runs
#
# and SERVER_KIND (a name for reports), then calls private_server_main "$@".

private_server_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The environment of the server's own utilities (pactl) for the server in DIR.
private_server_pactl() {
  local dir=$1
  shift
  PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf" timeout 10 pactl "$@"
}

# Stops the process that FILE names, by that pid: a stopped one is let go on
# first, a stubborn one killed after 5 s. Returns at once when FILE is gone.
private_server_stop_pid() {
  local file=$1 pid
  pid=$(cat "$file" 2>/dev/null) || return 0
  kill -CONT "$pid" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$file"; return 0; }
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$file"
}

# True while the process that FILE names runs (a stopped one counts; a
# zombie does not).
private_server_alive() {
  local pid stat
  pid=$(cat "$1" 2>/dev/null) || return 1
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  [[ ${stat##*) } != Z* ]]
}

# Waits up to SECONDS for COMMAND to succeed.
private_server_wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# True when the server in DIR answers and lists exactly the sinks "front" and
# "rear", in that order.
private_server_has_sinks() {
  local sinks
  sinks=$(private_server_pactl "$1" list short sinks 2>/dev/null | cut -f2 | tr '\n' ' ') || return 1
  [ "$sinks" = "front rear " ]
}

# The same, with "front" the default sink.
private_server_ready() {
  private_server_has_sinks "$1" && private_server_pactl "$1" info 2>/dev/null | grep -qx 'Default Sink: front'
}

private_server_main() {
  local script=$1
  shift
  case "${1:-}" in
    start) server_start "$2" ;;
    stop) server_stop "$2" ;;
    run)
      shift
      local dir status=0
      dir=$(mktemp -d "/tmp/kormel-$SERVER_KIND.XXXXXX")
      # shellcheck disable=SC2064  # the folder is fixed now
      trap "server_stop '$dir'; rm -rf '$dir'" EXIT
      server_start "$dir"
      local address="unix:$dir/native"
      [ ! -s "$dir/address" ] || address=$(cat "$dir/address")
      export PULSE_SERVER="$address" PULSE_CLIENTCONFIG="$dir/client.conf"
      export KORMEL_PULSE_DIR="$dir" KORMEL_PRIVATE_PULSE="$private_server_here/$script"
      export KORMEL_SOUND_SERVER="$SERVER_KIND"
      "$@" || status=$?
      exit $status
      ;;
    *) echo "usage: $script run CMD... | start DIR | stop DIR" >&2; exit 2 ;;
  esac
}
