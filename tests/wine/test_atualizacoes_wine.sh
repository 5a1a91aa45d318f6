#!/bin/sh
# Refreshes on Windows after the ERP writes: margivo-report.exe from the
# distribution zip, under Wine, refreshes the same database every few seconds
# (--refreshes, one compact JSON line each) through the tests' own Firebird
# server on 127.0.0.1, while another program writes to that database through
# the server between two refreshes, as the ERP does - one kind of change each
# time: a line's quantity, a new order with its lines and closing record, an
# order deleted with every record of it, a pre-dated cheque for an order.
# Each refresh's line is byte for byte the line of a fresh run of the Linux
# margivo-report taken right after the change it follows; every refresh after
# the first says it read only what changed (--timing: "incremental"), as the
# Linux refreshes do for these changes.
# Usage: test_atualizacoes_wine.sh ZIP WINE.SH WINE_STATE_DIR
#                                  LINUX_REPORT LINUX_SAMPLEDB FBSERVER_DIR
set -eu

# shellcheck disable=SC1090
. "$(dirname "$0")/banco_wine.sh"
report_test_start "$@"
command -v isql-fb >/dev/null || fail "isql-fb not found (package firebird3.0-utils)"

app=$(unpack "$zip" "$tmp")
today=2026-12-10
make_database "$tmp/erp.fdb" --items 800 --today "$today"
settings "$tmp/erp" "$MARGIVO_FBSERVER_PASSWORD" "127.0.0.1/$MARGIVO_FBSERVER_PORT" erp.fdb
export LC_ALL=C.UTF-8

# Seconds between two refreshes: a change is written well within them, even
# on a loaded machine (it is written as soon as the refresh's line is out).
interval=5

# The invoiced sales order of branch 01 this year with the lowest (MIN) or
# highest (MAX) number; the order added below is never one of them.
order() {
  echo "(SELECT $1(CODPEDIDO) FROM PEDIDOC WHERE CODEMPRESA = '01' AND TIPOPEDIDO = 'V' AND" \
    "FATURADO = 'S' AND DATAPEDIDO BETWEEN '2026-01-01' AND '$today' AND CODPEDIDO <> 'NOVO1')"
}
of_order() { echo "CODEMPRESA = '01' AND TIPOPEDIDO = 'V' AND CODPEDIDO = $(order "$1")"; }

# change K: the SQL of the K-th change, and its name in messages.
change() {
  case $1 in
    1)
      name="a line's quantity"
      echo "UPDATE PEDIDOI SET QUANTIDADE = QUANTIDADE + 2 WHERE ITEM = 1 AND $(of_order MIN);"
      ;;
    2)
      name="a new order"
      echo "INSERT INTO PEDIDOC (CODEMPRESA, TIPOPEDIDO, CODPEDIDO, DATAPEDIDO, DATAENTREGA,
        CODCLIENTE, CODVENDEDOR, CODPRAZO, COMISSAO, TOTALPEDIDO, FRETE, VLRACRESCIMO, FATURADO)
        SELECT CODEMPRESA, TIPOPEDIDO, 'NOVO1', DATAPEDIDO, DATAENTREGA, CODCLIENTE, CODVENDEDOR,
        CODPRAZO, COMISSAO, TOTALPEDIDO, FRETE, VLRACRESCIMO, FATURADO FROM PEDIDOC
        WHERE $(of_order MAX);
      INSERT INTO PEDIDOI (CODEMPRESA, TIPOPEDIDO, CODPEDIDO, ITEM, CODPROD, CODGRADE, QUANTIDADE,
        PRECOUNIT, DESCONTOVLR) SELECT CODEMPRESA, TIPOPEDIDO, 'NOVO1', ITEM, CODPROD, CODGRADE,
        QUANTIDADE, PRECOUNIT, DESCONTOVLR FROM PEDIDOI WHERE $(of_order MAX);
      INSERT INTO ENCEFAT (CODEMPRESA, TIPOPEDIDO, CODPEDIDO, DATAFECHAMENTO, VLRRECEBER,
        VLRCONVENIO, VLRFINANC, VLRCHPREDATADO, VLRCHEQUE, VLRDINHEIRO, VLRDESCONTO, VLRTROCO)
        SELECT CODEMPRESA, TIPOPEDIDO, 'NOVO1', DATAFECHAMENTO, 0, 0, 0, 0, 0, VLRRECEBER +
        VLRCONVENIO + VLRFINANC + VLRCHPREDATADO + VLRCHEQUE + VLRDINHEIRO, VLRDESCONTO, VLRTROCO
        FROM ENCEFAT WHERE $(of_order MAX);"
      ;;
    3)
      name="an order deleted"
      echo "DELETE FROM PRETERC WHERE CODEMPRESA = '01' AND NUMDOCORIG = 'V' || $(order MAX);
      DELETE FROM DOCUREC WHERE CODEMPRESA = '01' AND NUMDOCORIG = 'V' || $(order MAX);
      DELETE FROM FINANCIAMENTO WHERE CODEMPRESA = '01' AND CODVENDA = $(order MAX);"
      for table in CONVENCEFAT PARCPEDC ENCEFAT PEDIDOI PEDIDOC; do
        echo "DELETE FROM $table WHERE $(of_order MAX);"
      done
      ;;
    4)
      name="a pre-dated cheque"
      echo "INSERT INTO PRETERC (CODEMPRESA, NUMDOCORIG, SEQUENCIA, VLRCHEQUE, DT_ENTRADA)
        SELECT '01', 'V' || CODPEDIDO, 99, 80, DATAPEDIDO + 45 FROM PEDIDOC WHERE $(of_order MIN);"
      ;;
  esac
}
changes=4

# fresh K: a run of the Linux margivo-report of its own, as one compact line.
fresh() {
  "$report" --config "$tmp/erp.ini" --today "$today" --format json --items --refreshes 1 \
    >"$tmp/fresh$1.json" 2>"$tmp/fresh$1.err" || fail "margivo-report failed after change $1"
  [ "$(wc -l <"$tmp/fresh$1.json")" = 1 ] || fail "margivo-report printed no single line"
}

# write K: the K-th change, written and committed through the server.
write() {
  change "$1" >"$tmp/change$1.sql"
  echo "COMMIT;" >>"$tmp/change$1.sql"
  isql-fb -q -bail -user SYSDBA -password "$MARGIVO_FBSERVER_PASSWORD" \
    "127.0.0.1/$MARGIVO_FBSERVER_PORT:$MARGIVO_FBSERVER_DATA/erp.fdb" -i "$tmp/change$1.sql" \
    >"$tmp/change$1.log" 2>&1 || fail "$name could not be written: $(cat "$tmp/change$1.log")"
}

lines() { wc -l <"$tmp/refreshes.json"; }

status_file=$tmp/refreshes.status
# The tool is ended should the test fail while it runs.
end_report() {
  [ -s "$status_file" ] || run taskkill /F /IM margivo-report.exe >/dev/null 2>&1 || true
  wine_test_end
}
trap end_report EXIT

fresh 0
: >"$tmp/refreshes.json"
(
  status=0
  /usr/lib/wine/wine64 "$app/margivo-report.exe" --config "$(windows_path "$tmp/erp.win.ini")" \
    --today "$today" --format json --items --refreshes $((changes + 1)) --interval "$interval" \
    --timing </dev/null >"$tmp/refreshes.json" 2>"$tmp/refreshes.err" || status=$?
  echo "$status" >"$status_file"
) &
runner=$!

k=1
while [ "$k" -le "$changes" ]; do
  # Refresh k's line is out: the tool now waits $interval seconds.
  n=1800
  while [ "$(lines)" -lt "$k" ]; do
    [ ! -s "$status_file" ] || [ "$(lines)" -ge "$k" ] ||
      fail "margivo-report.exe ended (status $(cat "$status_file")) after $(lines) refreshes"
    n=$((n - 1))
    [ "$n" -gt 0 ] || fail "no refresh $k within 3 minutes"
    sleep 0.1
  done
  # Written within the wait, or the next refresh may have begun before it
  # (a machine too loaded for this test; said so rather than a difference).
  start=$(date +%s%N)
  write "$k"
  took=$((($(date +%s%N) - start) / 1000000))
  [ "$took" -lt $((interval * 1000 - 500)) ] ||
    fail "writing $name took $took ms, too close to the $interval s between two refreshes"
  fresh "$k"
  cmp -s "$tmp/fresh$((k - 1)).json" "$tmp/fresh$k.json" && fail "$name changed no figure"
  k=$((k + 1))
done
n=1800
while [ ! -s "$status_file" ]; do
  n=$((n - 1))
  [ "$n" -gt 0 ] || fail "margivo-report.exe did not end within 3 minutes of its last refresh"
  sleep 0.1
done
wait "$runner"
[ "$(cat "$status_file")" = 0 ] || fail "margivo-report.exe exited $(cat "$status_file")"
tr -d '\r' <"$tmp/refreshes.json" >"$tmp/refreshes.lf"
tr -d '\r' <"$tmp/refreshes.err" >"$tmp/timing.lf"
[ "$(wc -l <"$tmp/refreshes.lf")" = $((changes + 1)) ] || fail "not $((changes + 1)) refreshes"

# Refresh k + 1 follows change k: the figures of the fresh run after it; the
# first refresh reads everything, the others only what changed.
k=0
while [ "$k" -le "$changes" ]; do
  sed -n "$((k + 1))p" "$tmp/refreshes.lf" >"$tmp/refresh$k.json"
  if ! cmp -s "$tmp/fresh$k.json" "$tmp/refresh$k.json"; then
    echo "--- differences after change $k (Linux fresh run, then Windows refresh):"
    diff "$tmp/fresh$k.json" "$tmp/refresh$k.json" | cut -c 1-300 | head -n 6
    fail "refresh $((k + 1)) of margivo-report.exe differs from a fresh run after change $k"
  fi
  kind=incremental
  [ "$k" -gt 0 ] || kind=full
  timing=$(sed -n "$((k + 1))p" "$tmp/timing.lf")
  case $timing in
    "Tempo: "*"; $kind)") ;;
    *) fail "refresh $((k + 1)) is not $kind: $timing" ;;
  esac
  k=$((k + 1))
done
[ "$(wc -l <"$tmp/timing.lf")" = $((changes + 1)) ] || fail "not one timing line per refresh"
echo "ok: $((changes + 1)) refreshes of margivo-report.exe, the later ones incremental, equal fresh" \
  "runs after a line's quantity, a new order, an order deleted and a pre-dated cheque"
