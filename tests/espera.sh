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
