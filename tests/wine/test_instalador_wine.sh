#!/bin/sh
# The installer under Wine, as an administrator runs it (Wine runs as one):
#   - a silent install (/S) puts both programs, their DLLs, the plugins, Qt's
#     pt_BR texts and the bundled client into C:\Program Files\Margivo, a
#     Start-menu shortcut, and an uninstaller registered among the installed
#     programs;
#   - the installed margivo-report.exe --help exits 0, and the gadget started
#     from the installed folder shows its first refresh's figures (reaching
#     the tests' server with the client it brings);
#   - a silent uninstall (/S) leaves no program file, no shortcut, no
#     registration and no autostart value behind, and keeps the shared
#     settings file and its folder.
# Usage: test_instalador_wine.sh SETUP.EXE WINE.SH WINE_STATE_DIR LINUX_SAMPLEDB
#          FBSERVER_DIR
set -eu

setup=$1
wine_sh=$2
state=$3
sampledb=$4
fbserver=$5

. "$(dirname "$0")/../espera.sh"
# shellcheck disable=SC1090
. "$(dirname "$0")/banco_wine.sh"
wine_test_start
dir="$WINEPREFIX/drive_c/Program Files/Margivo"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Margivo'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Margivo.lnk"

# --- The silent install.
rm -rf "$dir"
cp "$setup" "$tmp/margivo-setup.exe"
run "$tmp/margivo-setup.exe" /S >"$tmp/setup.out" 2>"$tmp/setup.err" || fail "the silent install exited $?"
for f in margivo.exe margivo-report.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
  platforms/qwindows.dll styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll \
  libwinpthread-1.dll LEIA-ME.txt translations/qtbase_pt_BR.qm cliente/fbclient.dll desinstalar.exe; do
  [ -f "$dir/$f" ] || fail "the install lacks Program Files\\Margivo\\$f"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
run reg query "$uninstall_key" /v UninstallString >"$tmp/reg.out" 2>&1 || fail "the uninstaller is not registered"
grep -q 'desinstalar.exe' "$tmp/reg.out" || fail "the registered uninstaller is not desinstalar.exe"
run reg query "$uninstall_key" /v QuietUninstallString >/dev/null 2>&1 || fail "no silent uninstall registered"
echo "ok: the silent install put the programs into Program Files\\Margivo, a shortcut and a registered uninstaller"

# --- The installed programs.
run "$dir/margivo-report.exe" --help >"$tmp/help.out" 2>"$tmp/help.err" || fail "the installed margivo-report.exe --help exited $?"
grep -q 'Status de saída' "$tmp/help.out" || fail "the installed report's help lists no exit statuses"
make_database "$tmp/erp.fdb" --items 200
settings "$tmp/gadget" "$MARGIVO_FBSERVER_PASSWORD" "127.0.0.1/$MARGIVO_FBSERVER_PORT" erp.fdb \
  "$(printf 'AtualizaDados=60\nPosX=100\nPosY=80')"
mkdir -p "$ini_dir"
cp "$tmp/gadget.win.ini" "$ini"
MARGIVO_CAPTURA="$(windows_path "$tmp/painel.png")" /usr/lib/wine/wine64 "$dir/margivo.exe" \
  </dev/null >"$tmp/margivo.out" 2>"$tmp/margivo.err" &
app_pid=$!
wait_for 600 grep -q '^Captura: ' "$tmp/margivo.out" || fail "the installed gadget did not refresh within a minute"
grep -q '^Rótulo: lblValorVendaFat=[0-9]' "$tmp/margivo.out" || fail "the installed gadget shows no figures"
run reg query "$run_key" /v Rentabilidade >"$tmp/run.out" 2>&1 || fail "no autostart value"
grep -qi 'Program Files.Margivo.margivo.exe' "$tmp/run.out" || fail "the autostart value is not the installed program"
run taskkill /F /IM margivo.exe >/dev/null 2>&1 || true
wait "$app_pid" || true
app_pid=""
echo "ok: the installed report's help; the installed gadget shows figures ($(grep lblValorVendaFat "$tmp/margivo.out" | tr -d '\r'))"

# --- The silent uninstall (it goes on from a copy of itself: wait for it).
run "$dir/desinstalar.exe" /S >"$tmp/uninstall.out" 2>"$tmp/uninstall.err" || fail "the silent uninstall exited $?"
# It removes the shortcut and the registry values first and the program's
# folder last; both are waited for all the same.
gone() { [ ! -e "$dir" ] && [ ! -e "$shortcut" ]; }
wait_for 300 gone || true
[ ! -e "$dir" ] || fail "left behind: $(find "$dir" | head -n 5 | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
if run reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstaller's registration is left"; fi
if run reg query "$run_key" /v Rentabilidade >/dev/null 2>&1; then fail "the autostart value is left"; fi
[ -f "$ini" ] || fail "the uninstall removed the shared settings file"
echo "ok: the silent uninstall left no program file, shortcut, registration or autostart value; the settings file stays"
