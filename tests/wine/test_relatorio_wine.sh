#!/bin/sh
# The same figures on Windows as on Linux: margivo-report.exe from the
# distribution zip, with the Windows Firebird client, under Wine, against the
# tests' own Firebird server on 127.0.0.1, prints byte for byte what the Linux
# margivo-report prints for the same database, settings and --today (line
# ends aside):
#   - --format json --items on the demo database, for every period and every
#     order selection of one branch, another branch whose name is not ASCII
#     (Windows-1252 in the database), and every branch at once; the text
#     format once;
#   - the errors, with the same exit status and the same text on stdout and
#     stderr: an order that cannot be calculated, a wrong password, the
#     server down;
#   - local mode: a database file of a server on the same desktop, reached
#     through it on the loopback (the Windows client has no engine of its
#     own), the same figures;
#   - the client: the one the zip brings (cliente\fbclient.dll) serves every
#     run above; a client beside the program comes before it, and it is tried
#     last.
# Both sides run in the same locale (C.UTF-8, and pt_BR.UTF-8 as well when
# the Linux system has it, for the year's figures and the text format), so
# that numbers and dates are formatted by the same regional conventions.
# Usage: test_relatorio_wine.sh ZIP WINE.SH WINE_STATE_DIR
#                               LINUX_REPORT LINUX_SAMPLEDB FBSERVER_DIR
set -eu

# shellcheck disable=SC1090
. "$(dirname "$0")/banco_wine.sh"
report_test_start "$@"

app=$(unpack "$zip" "$tmp")
today=2026-12-10
make_database "$tmp/erp.fdb" --items 3000 --today "$today"
make_database "$tmp/ruim.fdb" --items 300 --today "$today" --bad-orders 1

# as_pattern TEXT: TEXT as a sed pattern that matches it alone.
as_pattern() { printf '%s' "$1" | sed 's/[][\\.*^$|]/\\&/g'; }

# compare NAME SETTINGS [ARGS...]: one run on each side; stdout, stderr and
# the exit status must match.
compared=0
compare() {
  name=$1
  settings=$2
  shift 2
  linux_status=0
  "$report" --config "$tmp/$settings.ini" --today "$today" "$@" >"$tmp/$name.linux.out" \
    2>"$tmp/$name.linux.err" || linux_status=$?
  windows_status=0
  sh "$wine_sh" run "$state" "$app/margivo-report.exe" --config "$(windows_path "$tmp/$settings.win.ini")" \
    --today "$today" "$@" >"$tmp/$name.win.out" 2>"$tmp/$name.win.err" || windows_status=$?
  [ "$linux_status" = "$windows_status" ] ||
    fail "$name: margivo-report.exe exited $windows_status, margivo-report $linux_status: $(cat "$tmp/$name.win.err")"
  # A message that names the settings file names each side's own: the
  # Windows one stands for the Linux one (as it is and as JSON escapes it).
  win_ini=$(windows_path "$tmp/$settings.win.ini")
  json_ini=$(printf '%s' "$win_ini" | sed 's/\\/\\\\/g')
  for stream in out err; do
    tr -d '\r' <"$tmp/$name.win.$stream" |
      sed -e "s|$(as_pattern "$json_ini")|$tmp/$settings.ini|g" \
        -e "s|$(as_pattern "$win_ini")|$tmp/$settings.ini|g" >"$tmp/$name.win.$stream.lf"
    if ! cmp -s "$tmp/$name.linux.$stream" "$tmp/$name.win.$stream.lf"; then
      echo "--- differences in std$stream of $name (Linux, then Windows):"
      diff "$tmp/$name.linux.$stream" "$tmp/$name.win.$stream.lf" | head -n 20
      fail "$name: margivo-report.exe's std$stream differs from margivo-report's"
    fi
  done
  compared=$((compared + 1))
}

settings "$tmp/erp" "$MARGIVO_FBSERVER_PASSWORD" "127.0.0.1/$MARGIVO_FBSERVER_PORT" erp.fdb
settings "$tmp/ruim" "$MARGIVO_FBSERVER_PASSWORD" "127.0.0.1/$MARGIVO_FBSERVER_PORT" ruim.fdb
settings "$tmp/senha" errada "127.0.0.1/$MARGIVO_FBSERVER_PORT" erp.fdb
# A port where nothing listens: the server is down.
settings "$tmp/parado" "$MARGIVO_FBSERVER_PASSWORD" "127.0.0.1/$((MARGIVO_FBSERVER_PORT + 40))" erp.fdb

locales=C.UTF-8
if locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\{0,1\}8'; then
  locales="$locales pt_BR.UTF-8"
fi
for locale in $locales; do
  export LC_ALL=$locale
  tag=$(echo "$locale" | cut -d . -f 1)
  # Every period and every selection, the other branches and the errors in
  # the first locale; in the second, what its regional formats touch: the
  # year's figures of both branches and the text format.
  if [ "$locale" != C.UTF-8 ]; then
    compare "$tag-01-p3" erp --format json --items --empresa 01 --periodo 3 --mostra-pedidos 2
    compare "$tag-02-p3" erp --format json --items --empresa 02 --periodo 3 --mostra-pedidos 2
    compare "$tag-texto" erp --empresa 02 --periodo 3 --mostra-pedidos 2
    continue
  fi
  for periodo in 0 1 2 3; do
    for pedidos in 0 1 2; do
      compare "$tag-01-p$periodo-m$pedidos" erp --format json --items --empresa 01 \
        --periodo "$periodo" --mostra-pedidos "$pedidos"
    done
  done
  grep -q '"rows": [1-9]' "$tmp/$tag-01-p3-m2.linux.out" || fail "the year of branch 01 has no rows"
  compare "$tag-02-p3" erp --format json --items --empresa 02 --periodo 3 --mostra-pedidos 2
  compare "$tag-02-p1" erp --format json --items --empresa 02 --periodo 1 --mostra-pedidos 0
  grep -q 'Jaragu' "$tmp/$tag-02-p3.linux.out" || fail "branch 02 is not the one with a non-ASCII name"
  compare "$tag-todas-p3" erp --format json --items --empresa '' --periodo 3 --mostra-pedidos 2
  compare "$tag-texto" erp --empresa 02 --periodo 3 --mostra-pedidos 2
  compare "$tag-pedido-ruim" ruim --format json --empresa 01 --periodo 3 --mostra-pedidos 2
  compare "$tag-senha" senha --empresa 01
  compare "$tag-parado" parado --format json --empresa 01
  grep -q 'no cálculo do pedido' "$tmp/$tag-pedido-ruim.linux.err" || fail "the bad order gave no calculation error"
  for caso in pedido-ruim senha parado; do
    [ -s "$tmp/$tag-$caso.linux.err" ] || fail "$caso: no error text"
  done
done
# Local mode (LocRem other than R): the database file of a server on the same
# desktop, reached through that server over TCP on the loopback, on the port
# of the client's firebird.conf (RemoteServicePort) - the same figures as
# through the server's name.
export LC_ALL=C.UTF-8
settings "$tmp/local" "$MARGIVO_FBSERVER_PASSWORD" "127.0.0.1/$MARGIVO_FBSERVER_PORT" erp.fdb
sed 's/^LocRem=R/LocRem=L/' "$tmp/local.win.ini" >"$tmp/local.win.ini.new"
mv "$tmp/local.win.ini.new" "$tmp/local.win.ini"
printf 'RemoteServicePort = %s\r\n' "$MARGIVO_FBSERVER_PORT" >"$app/cliente/firebird.conf"
compare "local" local --format json --items --empresa 01 --periodo 2
rm "$app/cliente/firebird.conf"
echo "ok: local mode reaches the desktop's server through TCP on the loopback"

# A site's own client comes first: with a client beside the program (where
# an ERP's installation puts it, or the system folders) and the bundled one
# unusable, the report still reaches the server.
cp "$app/cliente/fbclient.dll" "$app/fbclient.dll"
cp "$app/libwinpthread-1.dll" "$app/cliente/fbclient.dll"
compare "cliente-do-site" erp --format json --empresa 01
rm "$app/fbclient.dll"
status=0
sh "$wine_sh" run "$state" "$app/margivo-report.exe" --config "$(windows_path "$tmp/erp.win.ini")" \
  >"$tmp/sem-cliente.out" 2>"$tmp/sem-cliente.err" || status=$?
[ "$status" = 1 ] && grep -q 'cliente incluído com o programa, .*cliente.fbclient.dll: ' "$tmp/sem-cliente.err" ||
  fail "the bundled client was not the last one tried (status $status): $(cat "$tmp/sem-cliente.err")"
echo "ok: a client beside the program is used before the bundled one, tried last"
echo "ok: margivo-report.exe printed what margivo-report printed in $compared runs (locales: $locales)"
