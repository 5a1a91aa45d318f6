#!/bin/sh
# margivo-report --refreshes through a real server that is stopped and
# started again in the middle of the loop: the refresh that meets the server
# down fails, and a later one attaches anew and prints the figures again,
# equal to those before (nothing was written in between). The server is one
# of this test's own (scripts/fbserver.sh with a state directory of its own),
# so that stopping it disturbs no other test.
# Usage: test_report_reconexao.sh <margivo-report> <margivo-sampledb> <fbserver.sh>
set -eu

report=$1
sampledb=$2
fbserver=$3

tmp=$(mktemp -d)
# The server runs as its own user (firebird, under root) and reads its state here.
chmod 755 "$tmp"
report_pid=""
export MARGIVO_FBSERVER_DIR="$tmp/fbserver"
export MARGIVO_FBSERVER_PORT=${MARGIVO_RECONEXAO_PORT:-3359}
cleanup() {
  [ -n "$report_pid" ] && kill -9 "$report_pid" 2>/dev/null || true
  "$fbserver" stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in saida erros; do
    [ -f "$tmp/$f" ] && { echo "--- report $f:"; cat "$tmp/$f"; }
  done
  exit 1
}

# wait_for TENTHS COMMAND...
. "$(dirname "$0")/espera.sh"

start_own_server "$fbserver" "$tmp/server.out" || fail "the server did not start: $(cat "$tmp/server.out")"
port=$MARGIVO_FBSERVER_PORT

# Outside the server's state directory, which a start makes anew.
mkdir "$tmp/db"
db=$tmp/db/erp.fdb
"$sampledb" create "$db" --items 300 --today 2026-03-18 >"$tmp/sampledb.log" 2>&1 ||
  fail "cannot create the database: $(cat "$tmp/sampledb.log")"
[ "$(id -u)" != 0 ] || chown -R firebird:firebird "$tmp/db"

cat >"$tmp/config.ini" <<INI
[Configuracoes]
LocRem=R
Protocolo=0
Servidor=$MARGIVO_FBSERVER_HOST/$port
CaminhoBanco=$db
Usuario=$MARGIVO_FBSERVER_USER
Senha=$MARGIVO_FBSERVER_PASSWORD

[Trovesk]
Empresa=01
Periodo=3
MostraPedidos=2
INI

# Many refreshes a second apart; the test ends the loop once it has seen
# what it waits for.
"$report" --config "$tmp/config.ini" --today 2026-03-18 --format json --refreshes 600 \
  --interval 1 >"$tmp/saida" 2>"$tmp/erros" &
report_pid=$!

figures() { grep -v '"error"' "$tmp/saida" | grep -c '"lblNomeFilial"' || true; }
errors() { grep -c '"error"' "$tmp/saida" || true; }

wait_for 600 sh -c "[ \$(grep -c lblNomeFilial '$tmp/saida') -ge 1 ]" || fail "no first refresh"
"$fbserver" stop >"$tmp/server.out" 2>&1 || fail "the server did not stop: $(cat "$tmp/server.out")"
wait_for 600 sh -c "grep -q '\"error\"' '$tmp/saida'" || fail "no refresh failed with the server down"
antes=$(figures)
start_own_server "$fbserver" "$tmp/server.out" ||
  fail "the server did not start again: $(cat "$tmp/server.out")"
[ "$MARGIVO_FBSERVER_PORT" = "$port" ] ||
  fail "the server came back on port $MARGIVO_FBSERVER_PORT, not $port: the test cannot go on"
# A refresh after the server is back shows figures again.
wait_for 600 sh -c "[ \$(grep -v '\"error\"' '$tmp/saida' | grep -c lblNomeFilial) -gt $antes ]" ||
  fail "no refresh succeeded after the server came back"
kill "$report_pid"
wait "$report_pid" 2>/dev/null || true
report_pid=""

# The figures after the restart are those before it.
primeira=$(grep -v '"error"' "$tmp/saida" | head -n 1)
ultima=$(grep -v '"error"' "$tmp/saida" | tail -n 1)
[ "$primeira" = "$ultima" ] || fail "the figures after the restart differ:
$primeira
$ultima"
echo "PASS ($(errors) refreshes failed while the server was down)"
