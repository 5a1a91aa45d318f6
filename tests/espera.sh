# Shell helpers shared by the whole-program tests; sourced, not run.

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  n=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    n=$((n - 1))
    [ "$n" -gt 0 ] || return 1
    sleep 0.1
  done
}

# A server that takes connections on 127.0.0.1 and never says a word (a
# machine behind a firewall that swallows the traffic looks the same to a
# client): writes its port into $1, then holds every connection. Run it in
# the background; its process id is $!.
mute_listener() {
  exec perl -MIO::Socket::INET -e '
    $| = 1;
    my $s = IO::Socket::INET->new(Listen => 16, LocalAddr => "127.0.0.1", LocalPort => 0,
                                  ReuseAddr => 1) or die;
    print $s->sockport, "\n";
    my @held;
    while (my $c = $s->accept) { push @held, $c; }' >"$1"
}

# A display of the test's own (Xvfb picks a free number and says which),
# and the environment that points the programs at it, with private
# configuration and runtime folders and the C locale, all under $1. Sets
# xvfb_pid; fails when the server does not start ($1/xvfb.log says why).
# -noreset: the server stays as it is when its last client leaves.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb_pid=$!
  wait_for 100 test -s "$1/display" || return 1
  DISPLAY=:$(head -n 1 "$1/display")
  export DISPLAY
  unset WAYLAND_DISPLAY || true
  export QT_QPA_PLATFORM=xcb
  export XDG_CONFIG_HOME="$1/config"
  export XDG_RUNTIME_DIR="$1/run"
  mkdir -p "$XDG_CONFIG_HOME/TempKZW"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export LC_ALL=C.UTF-8
}

# Starts the test's own server (scripts/fbserver.sh, $1; state in
# $MARGIVO_FBSERVER_DIR) and reads its coordinates (server.env). A server
# just stopped with clients attached may take a moment to let its port go:
# up to three tries. Its output goes to $2; fails when it does not start.
start_own_server() {
  for _ in 1 2 3; do
    if "$1" start >"$2" 2>&1; then
      # shellcheck disable=SC1091
      . "$MARGIVO_FBSERVER_DIR/server.env"
      return 0
    fi
    sleep 2
  done
  return 1
}
