#!/bin/sh
# margivo-report ended by a signal at any moment: from its first
# milliseconds, through the database client's first use and the attach, to
# the middle of a refresh, and while an attach waits on a server that never
# answers. Each time: the run ends within a few seconds of the signal with
# 128 + the signal's number (143 for SIGTERM, 130 for SIGINT), never 0 and
# never a database error; and the run's private Firebird folder
# (margivo-firebird-* in the temporary directory) is gone. A start also
# removes the folders that processes no longer running left behind.
# Usage: test_report_sinais.sh <margivo-report> <margivo-sampledb>
set -eu

report=$1
sampledb=$2
tmp=$(mktemp -d)
mute_pid=""
cleanup() {
  [ -n "$mute_pid" ] && kill "$mute_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL [$caso]: $*"
  for f in saida erros; do
    [ -f "$tmp/$f" ] && { echo "--- report $f:"; head -c 2000 "$tmp/$f"; echo; }
  done
  exit 1
}
caso=setup

# wait_for TENTHS COMMAND...
. "$(dirname "$0")/espera.sh"

# The runs' temporary directory, where their private folders go.
mkdir "$tmp/temp"
export TMPDIR="$tmp/temp"
unset FIREBIRD || true

# A year whose refresh takes long enough to be interrupted in its middle.
"$sampledb" create "$tmp/erp.fdb" --items 60000 --branches 1 --today 2026-03-18 \
  >"$tmp/sampledb.log" 2>&1 || fail "cannot create the database: $(cat "$tmp/sampledb.log")"
write_ini() {
  cat >"$tmp/config.ini" <<INI
[Configuracoes]
LocRem=$1
Protocolo=0
Servidor=$2
CaminhoBanco=$3
Usuario=SYSDBA
Senha=masterkey

[Trovesk]
Empresa=01
Periodo=3
MostraPedidos=2
INI
}

# run_and_signal SECONDS SIGNAL: starts the report, sends SIGNAL after
# SECONDS; checks how it ended. Prints "finished" when the run was over
# before the signal (the moment says nothing then).
run_and_signal() {
  "$report" --config "$tmp/config.ini" --today 2026-03-18 --format json \
    >"$tmp/saida" 2>"$tmp/erros" &
  pid=$!
  sleep "$1"
  if ! kill "-$2" "$pid" 2>/dev/null; then
    wait "$pid" || true
    echo finished
    return 0
  fi
  # Within a few seconds, also on a slow machine (the deadline is 1.2 s).
  n=100
  while kill -0 "$pid" 2>/dev/null; do
    n=$((n - 1))
    [ "$n" -gt 0 ] || { kill -9 "$pid"; fail "still running 10 s after SIG$2"; }
    sleep 0.1
  done
  status=0
  wait "$pid" || status=$?
  case $2 in TERM) expected=143 ;; INT) expected=130 ;; esac
  if [ "$status" = 0 ] && [ -s "$tmp/saida" ] && ! grep -q 'Interrompido' "$tmp/erros"; then
    # The run ended just before the signal came: a success it was.
    echo finished
    return 0
  fi
  [ "$status" = "$expected" ] || fail "status $status after SIG$2, not $expected"
  ! grep -q 'Não foi possível' "$tmp/erros" || fail "a failure reported for an interrupted run"
  ! grep -q '"error"' "$tmp/saida" || fail "an error reported on stdout for an interrupted run"
  leftovers=$(ls "$TMPDIR")
  [ -z "$leftovers" ] || fail "left in the temporary directory: $leftovers"
  echo interrupted
}

write_ini L "" "$tmp/erp.fdb"
interrupted=0
for moment in 0.01 0.05 0.1 0.15 0.2 0.25 0.3 0.4 0.6 1; do
  for signal in TERM INT; do
    caso="SIG$signal at $moment s"
    r=$(run_and_signal "$moment" "$signal") || { echo "$r"; exit 1; }
    case $r in *FAIL*) echo "$r"; exit 1 ;; *interrupted) interrupted=$((interrupted + 1)) ;; esac
  done
done
echo "ok: $interrupted runs interrupted, at moments from 0.01 s on"
[ "$interrupted" -ge 10 ] || { caso=moments; fail "too few runs were still going when the signal came"; }

# An attach that waits on a server that takes the connection and never
# answers: only the deadline can end it, with the same status.
mute_listener "$tmp/mute_port" &
mute_pid=$!
caso="a mute server"
wait_for 50 test -s "$tmp/mute_port" || fail "the mute server did not start"
write_ini R "127.0.0.1/$(head -n 1 "$tmp/mute_port")" /dados/erp.fdb
r=$(run_and_signal 0.5 INT) || { echo "$r"; exit 1; }
case $r in *interrupted) ;; *) echo "$r"; fail "the attach to a mute server ended by itself" ;; esac
grep -q 'encerramento forçado' "$tmp/erros" || fail "not ended by the deadline"
echo "ok: $caso"

# Folders of processes gone are removed at the next start; a running
# process's folder stays.
caso="leftovers"
gone=$(sh -c 'echo $$')
mkdir "$TMPDIR/margivo-firebird-$gone-AbC123" "$TMPDIR/margivo-firebird-$$-XyZ789"
write_ini L "" "$tmp/erp.fdb"
"$report" --config "$tmp/config.ini" --today 2026-03-18 --periodo 0 >"$tmp/saida" 2>"$tmp/erros" ||
  fail "the report failed"
[ ! -e "$TMPDIR/margivo-firebird-$gone-AbC123" ] || fail "the folder of a process gone was kept"
[ -d "$TMPDIR/margivo-firebird-$$-XyZ789" ] || fail "the folder of a running process was removed"
echo "ok: $caso"
echo PASS
