#!/bin/sh
# The gadget on Windows: margivo.exe from the distribution zip, with the
# Firebird client it brings, under Wine, in remote mode on the tests' own
# Firebird server, driven as a user drives it:
#   - the first refresh shows the branch, the period and the figures that
#     margivo-report.exe prints for the same settings (screenshot:
#     ARTEFACTS/painel.png);
#   - a right click opens the context menu (ARTEFACTS/menu.png); its first
#     entry refreshes at once;
#   - the About box opens from the menu and closes;
#   - the settings dialog opens from the menu with the branches of the
#     database: the next branch and the month chosen there and saved go to
#     the settings file, and the refresh that follows shows that branch's
#     month as the report does (ARTEFACTS/painel-configurado.png);
#   - the server stopped: a double click gives one box and the face keeps
#     the last figures (ARTEFACTS/erro.png); the server back, the next
#     refresh shows figures again;
#   - the menu's "Fechar" ends the program with status 0, removes the
#     autostart value and writes IniWindows=0.
# Usage: test_gadget_wine.sh ZIP CAPTURA_TELA.EXE WINE.SH
#          WINE_STATE_DIR LINUX_SAMPLEDB FBSERVER.SH FBSERVER_DIR ARTEFACTS
# (MARGIVO_FBSERVER_DIR and MARGIVO_FBSERVER_PORT in the environment name the
# server, which the test stops and starts again.)
set -eu

zip=$1
captura=$2
wine_sh=$3
state=$4
sampledb=$5
fbserver_sh=$6
fbserver=$7
artefacts=$8

command -v xdotool >/dev/null 2>&1 || { echo "FAIL: xdotool is missing"; exit 1; }
. "$(dirname "$0")/../espera.sh"
# shellcheck disable=SC1090
. "$(dirname "$0")/banco_wine.sh"
wine_test_start

app=$(unpack "$zip" "$tmp")
cp "$captura" "$app/captura_tela.exe"
mkdir -p "$artefacts"
rm -f "$artefacts"/*.png
make_database "$tmp/erp.fdb" --items 600
# The panel at (100, 80), no periodic refresh within the test's time: every
# refresh seen is one the test asked for.
settings "$tmp/gadget" "$MARGIVO_FBSERVER_PASSWORD" "127.0.0.1/$MARGIVO_FBSERVER_PORT" erp.fdb \
  "$(printf 'AtualizaDados=60\nPosX=100\nPosY=80')"
mkdir -p "$ini_dir"
cp "$tmp/gadget.win.ini" "$ini"

shot() { run "$app/captura_tela.exe" "$(windows_path "$artefacts/$1")" >/dev/null 2>&1 || fail "cannot save $1"; }
visible() { xdotool search --onlyvisible --classname '^margivo\.exe$' 2>/dev/null | wc -l; }
visible_is() { [ "$(visible)" -eq "$1" ]; }
refreshes() { grep -c '^Captura: ' "$tmp/margivo.out" 2>/dev/null || true; }
more_refreshes_than() { [ "$(refreshes)" -gt "$1" ]; }
# The labels the face showed at the end of the last refresh, label=text.
face() { awk '/^Captura: /{n++} n=='"$(refreshes)"' && /^Rótulo: /' "$tmp/margivo.out" | tr -d '\r' | sed 's/^Rótulo: //'; }
# The labels of margivo-report.exe on the settings file as it is now,
# label=text, sorted, into $tmp/report.txt.
report() {
  run "$app/margivo-report.exe" --format json >"$tmp/report.out" 2>"$tmp/report.err" ||
    fail "margivo-report.exe failed"
  tr -d '\r' <"$tmp/report.out" | sed -n 's/^ *"\(lbl[A-Za-z]*\)": "\(.*\)",\{0,1\}$/\1=\2/p' |
    sort >"$tmp/report.txt"
}
# same_as_report WHEN: the face shows what the report prints.
same_as_report() {
  face | sort >"$tmp/face.txt"
  report
  [ "$(wc -l <"$tmp/face.txt")" -eq 10 ] || fail "$1: the face showed $(wc -l <"$tmp/face.txt") labels, not 10"
  diff "$tmp/report.txt" "$tmp/face.txt" >"$tmp/diff.txt" || {
    cat "$tmp/diff.txt"
    fail "$1: the face does not show the report's figures"
  }
}
menu_entry() {  # KEYS...: opens the menu by a right click on the face and types KEYS
  xdotool mousemove 250 180
  sleep 0.3
  xdotool click 3
  wait_for 50 visible_is $((base + 1)) || fail "no context menu after a right click"
  sleep 0.3
  xdotool key "$@"
}

# --- The first refresh.
MARGIVO_CAPTURA="$(windows_path "$artefacts/painel.png")" /usr/lib/wine/wine64 "$app/margivo.exe" \
  </dev/null >"$tmp/margivo.out" 2>"$tmp/margivo.err" &
app_pid=$!
wait_for 600 more_refreshes_than 0 || fail "no refresh ended within a minute"
sleep 1
base=$(visible)
grep -q '^Rótulo: lblValorVendaFat=[0-9]' "$tmp/margivo.out" || fail "the first refresh shows no sale figure"
same_as_report "the first refresh"
echo "ok: the first refresh shows the report's figures ($(face | grep lblValorVendaFat)); screenshot: $artefacts/painel.png"

# --- The context menu; its first entry refreshes.
antes=$(refreshes)
menu_entry Escape
wait_for 50 visible_is "$base" || fail "the menu did not close"
menu_entry Down
shot menu.png
xdotool key Return
wait_for 300 more_refreshes_than "$antes" || fail "\"Atualizar agora\" did not refresh"
wait_for 50 visible_is "$base" || fail "the menu did not close after its entry"
echo "ok: the context menu opens; \"Atualizar agora\" refreshes"

# --- The About box: the menu's third entry.
menu_entry Down Down Down Return
wait_for 100 visible_is $((base + 1)) || fail "no About box"
shot sobre.png
xdotool key Escape
wait_for 100 visible_is "$base" || fail "the About box did not close"
echo "ok: the About box opens and closes"

# --- The settings dialog: the next branch of the database's list, the
# month; Enter saves.
antes=$(refreshes)
menu_entry Down Down Return
wait_for 100 visible_is $((base + 1)) || fail "no settings dialog"
sleep 1
shot configuracoes.png
xdotool key Down Tab Up
sleep 0.3
xdotool key Return
wait_for 300 more_refreshes_than "$antes" || fail "saving the settings did not refresh"
tr -d '\r' <"$ini" >"$tmp/ini.txt"
grep -qx 'Periodo=2' "$tmp/ini.txt" || fail "the month was not saved: $(grep Periodo "$tmp/ini.txt")"
empresa=$(sed -n 's/^Empresa=//p' "$tmp/ini.txt")
[ -n "$empresa" ] && [ "$empresa" != 01 ] || fail "the dialog saved branch \"$empresa\", not the next one of the database's list"
cp "$artefacts/painel-$(refreshes).png" "$artefacts/painel-configurado.png" 2>/dev/null || true
same_as_report "after the save"
face | grep -q '^lblPeriodo=.*Mensal' || fail "the period shown is not the month: $(face | grep lblPeriodo)"
echo "ok: the settings dialog saved branch $empresa and the month; the refresh shows them as the report does"

# --- The server stopped, then back.
good=$(face | sort)
bash "$fbserver_sh" stop >"$tmp/fbserver-stop.out" 2>&1
antes=$(refreshes)
xdotool mousemove 250 180
sleep 0.3
xdotool click --repeat 2 --delay 80 1
wait_for 300 visible_is $((base + 1)) || fail "no box with the server stopped"
sleep 1
shot erro.png
box=$(xdotool search --onlyvisible --classname '^margivo\.exe$' | while read -r w; do
  xwininfo -id "$w" | grep -q 'Width: 1280' || echo "$w"
done | head -n 1)
[ -n "$box" ] || fail "the box was not found"
xdotool windowfocus --sync "$box" key Return
wait_for 300 more_refreshes_than "$antes" || fail "the failed refresh did not end"
wait_for 50 visible_is "$base" || fail "the box did not close, or another came"
[ "$(face | sort)" = "$good" ] || fail "the face did not keep the last figures"
# A server stopped with clients attached goes on closing them for a moment:
# the next one may not come up at the first try.
started=""
for _ in 1 2 3; do
  if bash "$fbserver_sh" start >"$tmp/fbserver-start.out" 2>&1; then
    started=1
    break
  fi
  sleep 2
done
[ -n "$started" ] || fail "the server did not start again"
make_database "$tmp/erp.fdb" --items 600
antes=$(refreshes)
xdotool mousemove 250 180
sleep 0.3
xdotool click --repeat 2 --delay 80 1
wait_for 300 more_refreshes_than "$antes" || fail "no refresh after the server came back"
visible_is "$base" || fail "a box after the server came back"
same_as_report "after the server came back"
echo "ok: the server stopped gives one box and keeps the figures; back, figures again"

# --- "Fechar": the menu's last entry.
run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v Rentabilidade >/dev/null 2>&1 ||
  fail "no autostart value while the program runs"
menu_entry Up Return
wait_for 200 sh -c "! kill -0 $app_pid 2>/dev/null" || fail "\"Fechar\" did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
tr -d '\r' <"$ini" | grep -qx 'IniWindows=0' || fail "IniWindows=0 was not written"
if run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v Rentabilidade >/dev/null 2>&1; then
  fail "the autostart value is left"
fi
echo "ok: \"Fechar\" ends the program with status 0, removes the autostart value, writes IniWindows=0"
