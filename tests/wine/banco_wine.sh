# Shell helpers of the Windows tests that reach a database; sourced, not run.
# They need $sampledb (the Linux margivo-sampledb) and the coordinates of the
# tests' server (scripts/fbserver.sh: MARGIVO_FBSERVER_DATA, ...).

# windows_path FILE: the Wine path of a file of the build machine (drive Z:).
windows_path() {
  printf 'Z:%s' "$1" | tr / '\\'
}

# unpack ZIP DIR: unpacks the zip into DIR; the programs reach the server
# with the client the zip brings (cliente\fbclient.dll); prints the
# programs' folder.
unpack() {
  cmake -E chdir "$2" cmake -E tar xf "$1" || fail "cannot unpack $1"
  [ -f "$2/Margivo/cliente/fbclient.dll" ] || fail "the zip brings no Firebird client"
  echo "$2/Margivo"
}

# make_database FILE [margivo-sampledb create options...]: a demo database,
# made locally and handed to the server (in its data folder, its user's).
make_database() {
  file=$1
  shift
  "$sampledb" create "$file" --force "$@" >"$file.log" 2>&1 || fail "cannot create $file: $(cat "$file.log")"
  cp "$file" "$MARGIVO_FBSERVER_DATA/"
  if [ "$(id -u)" = 0 ] && id firebird >/dev/null 2>&1; then
    chown firebird:firebird "$MARGIVO_FBSERVER_DATA/$(basename "$file")"
  fi
}

# settings BASE PASSWORD SERVER DATABASE [LINES]: BASE.ini for Linux (UTF-8,
# LF) and BASE.win.ini for Windows (Windows-1252, CRLF, as the ERP's tools
# write it), remote mode on DATABASE of the server's data folder; LINES go at
# the end of section Trovesk.
settings() {
  cat >"$1.ini" <<INI
[Configuracoes]
LocRem=R
Servidor=$3
Protocolo=0
CaminhoBanco=$MARGIVO_FBSERVER_DATA/$4
Usuario=SYSDBA
Senha=$2
Filial=São Paulo

[Trovesk]
Empresa=01
Periodo=3
MostraPedidos=2
${5:-}
INI
  iconv -f UTF-8 -t WINDOWS-1252 "$1.ini" | sed 's/$/\r/' >"$1.win.ini"
}

# --- For the tests that drive the programs in the stage's Wine prefix; they
# set $wine_sh, $state (scripts/wine.sh's) and $fbserver (the server's state
# folder) before calling wine_test_start.

# wine_test_start: the prefix's display and C: drive, the server's
# coordinates, a temporary folder $tmp and the settings file's place
# ($ini_dir, $ini); at the end, margivo.exe ended when the test started it
# ($app_pid set) and both folders removed.
wine_test_start() {
  # shellcheck disable=SC1090
  . "$state/wine.env"
  export DISPLAY WINEPREFIX WINEDEBUG=-all
  unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM || true
  # shellcheck disable=SC1091
  . "$fbserver/server.env"
  tmp=$(mktemp -d)
  ini_dir="$WINEPREFIX/drive_c/TempKZW"
  ini="$ini_dir/ConfigGadGet.Ini"
  app_pid=""
  trap wine_test_end EXIT
}

# report_test_start ZIP WINE.SH WINE_STATE_DIR LINUX_REPORT LINUX_SAMPLEDB
#                   FBSERVER_DIR: the arguments of the tests that compare
# margivo-report.exe with the Linux margivo-report ($zip, $wine_sh, $state,
# $report, $sampledb, $fbserver), then wine_test_start; every one of them
# must be there.
report_test_start() {
  zip=$1
  wine_sh=$2
  state=$3
  report=$4
  sampledb=$5
  fbserver=$6
  wine_test_start
  for f in "$zip" "$report" "$sampledb" "$fbserver/server.env"; do
    [ -e "$f" ] || fail "$f is missing"
  done
}

wine_test_end() {
  # The program is a child of the Wine launcher whose process id the shell
  # knows: it is ended by its name, in this prefix.
  if [ -n "$app_pid" ]; then
    sh "$wine_sh" run "$state" taskkill /F /IM margivo.exe >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp" "$ini_dir"
}

# fail MESSAGE: the test fails, showing the ends of its programs' output.
fail() {
  echo "FAIL: $*"
  for f in "$tmp"/*.out "$tmp"/*.err; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):"; tail -n 30 "$f"; }
  done
  exit 1
}

# run PROGRAM.exe [ARGS...]: runs it in the prefix, to its end.
run() { sh "$wine_sh" run "$state" "$@"; }
