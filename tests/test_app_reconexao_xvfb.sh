#!/bin/sh
# The whole program through a real server that is stopped and started again
# while it runs (Xvfb, no window manager; the server is one of this test's
# own, scripts/fbserver.sh with a state directory of its own):
#   - the first refresh shows figures;
#   - the server stopped, a double click refreshes: one box, and the face
#     keeps its figures;
#   - the server back, a double click refreshes again: no box, and the
#     figures are those of the first refresh (nothing was written);
#   - SIGTERM ends it with status 0.
# Usage: test_app_reconexao_xvfb.sh <margivo> <margivo-sampledb> <fbserver.sh>
set -eu

margivo=$1
sampledb=$2
fbserver=$3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

tmp=$(mktemp -d)
# The server runs as its own user (firebird, under root) and reads its state here.
chmod 755 "$tmp"
export MARGIVO_FBSERVER_DIR="$tmp/fbserver"
export MARGIVO_FBSERVER_PORT=${MARGIVO_RECONEXAO_GADGET_PORT:-3379}
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  "$fbserver" stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$tmp/saida" ] && { echo "--- program output:"; cat "$tmp/saida"; }
  exit 1
}

# wait_for TENTHS COMMAND...
. "$(dirname "$0")/espera.sh"

start_own_server "$fbserver" "$tmp/server.out" || fail "the server did not start: $(cat "$tmp/server.out")"
port=$MARGIVO_FBSERVER_PORT
# Outside the server's state directory, which a start makes anew.
mkdir "$tmp/db"
"$sampledb" create "$tmp/db/erp.fdb" --items 300 >"$tmp/sampledb.log" 2>&1 ||
  fail "cannot create the database: $(cat "$tmp/sampledb.log")"
[ "$(id -u)" != 0 ] || chown -R firebird:firebird "$tmp/db"

start_xvfb "$tmp" || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"

# No periodic refresh within the test's time: every refresh seen is one the
# test asked for. The panel at (100, 80).
cat >"$XDG_CONFIG_HOME/TempKZW/ConfigGadGet.Ini" <<INI
[Configuracoes]
LocRem=R
Protocolo=0
Servidor=$MARGIVO_FBSERVER_HOST/$port
CaminhoBanco=$tmp/db/erp.fdb
Usuario=$MARGIVO_FBSERVER_USER
Senha=$MARGIVO_FBSERVER_PASSWORD

[Trovesk]
Empresa=01
Periodo=3
MostraPedidos=2
AtualizaDados=60
PosX=100
PosY=80
INI

refreshes() { grep -c '^Captura: ' "$tmp/saida" 2>/dev/null || true; }
more_refreshes_than() { [ "$(refreshes)" -gt "$1" ]; }
# The labels the face showed at the end of the last refresh, label=text.
face() { awk '/^Captura: /{n++} n=='"$(refreshes)"' && /^Rótulo: /' "$tmp/saida" | sed 's/^Rótulo: //' | sort; }
box_window() { xdotool search --onlyvisible --name '^Margivo$'; }
double_click() {
  xdotool mousemove 250 180
  sleep 0.3
  xdotool click --repeat 2 --delay 80 1
}

MARGIVO_CAPTURA="$tmp/captura.png" "$margivo" >"$tmp/saida" 2>&1 &
app_pid=$!
wait_for 600 more_refreshes_than 0 || fail "no first refresh"
primeira=$(face)
echo "$primeira" | grep -q '^lblValorVendaFat=[0-9]' || fail "no figures at the first refresh: $primeira"

"$fbserver" stop >"$tmp/server.out" 2>&1 || fail "the server did not stop: $(cat "$tmp/server.out")"
antes=$(refreshes)
double_click
wait_for 600 box_window || fail "no box with the server stopped"
box=$(box_window | head -n 1)
xdotool key --window "$box" Return 2>/dev/null || true
# The key released, whatever xdotool met (see test_app_exits_xvfb.sh).
xdotool keyup Return 2>/dev/null || true
wait_for 300 more_refreshes_than "$antes" || fail "the failed refresh did not end"
wait_for 100 sh -c "! xdotool search --onlyvisible --name '^Margivo\$'" || fail "the box did not close"
[ "$(face)" = "$primeira" ] || fail "the face did not keep its figures: $(face)"
echo "ok: the server stopped gives one box and the face keeps its figures"

start_own_server "$fbserver" "$tmp/server.out" ||
  fail "the server did not start again: $(cat "$tmp/server.out")"
[ "$MARGIVO_FBSERVER_PORT" = "$port" ] ||
  fail "the server came back on port $MARGIVO_FBSERVER_PORT, not $port: the test cannot go on"
antes=$(refreshes)
double_click
wait_for 600 more_refreshes_than "$antes" || fail "no refresh after the server came back"
[ -z "$(box_window)" ] || fail "a box after the server came back"
[ "$(face)" = "$primeira" ] || fail "the figures after the restart differ: $(face)"
echo "ok: the server back, the next refresh attaches anew and shows the same figures"

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "ended with status $status"
echo PASS
