#!/bin/sh
# Cross-builds Margivo for 64-bit Windows with MinGW-w64 (Release, warnings
# as errors) and makes dist/margivo-windows.zip: margivo.exe,
# margivo-report.exe, the Qt and MinGW DLLs they need, the platform and style
# plugins, Qt's Brazilian Portuguese texts, the bundled Firebird client and
# LEIA-ME.txt, in one folder, Margivo\; and dist/margivo-setup.exe, the
# installer (NSIS) of the same folder.
#
#   sh scripts/windows.sh           the programs and the zip
#   sh scripts/windows.sh --tests   also the tests that run under Wine
#                                   (scripts/test-windows.sh runs them)
#
# Qt 6.4.2 for Windows (Debian has none) comes from
# ../shared/toolchains/qt6.4.2-mingw64.tar.xz beside the checkout, unpacked
# into .cache/windows/; without it, it is built once from Debian's own source
# (scripts/build-qt-windows.sh, about 45 minutes on 2 CPUs) and kept there.
# MARGIVO_QT_WINDOWS=<folder> names a Qt for Windows unpacked elsewhere. The
# Windows Firebird client comes the same way (see below).
# Run as root on Debian 12 from the checkout; the build goes to build-windows/.
set -eu
cd "$(dirname "$0")/.."
checkout=$(pwd)

tests=OFF
case "${1:-}" in
  --tests) tests=ON ;;
  "") ;;
  *)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

if [ "$tests" = ON ]; then
  sh scripts/deps-windows.sh test
else
  sh scripts/deps-windows.sh
fi

cache=$checkout/.cache/windows
tarball=$checkout/../shared/toolchains/qt6.4.2-mingw64.tar.xz
if [ -n "${MARGIVO_QT_WINDOWS:-}" ]; then
  qt=$MARGIVO_QT_WINDOWS
elif [ -f "$tarball" ]; then
  qt=$cache/qt6-mingw
  # Unpacked again only when the archive changed.
  sum=$(sha256sum "$tarball" | cut -d ' ' -f 1)
  if [ "$(cat "$qt/.margivo-unpacked" 2>/dev/null)" != "$sum" ]; then
    echo "Unpacking Qt for Windows from $tarball..."
    rm -rf "$qt"
    mkdir -p "$cache"
    tar -xJf "$tarball" -C "$cache"
    echo "$sum" >"$qt/.margivo-unpacked"
  fi
else
  qt=$cache/qt6-mingw-built
  if [ ! -f "$qt/.margivo-built" ]; then
    echo "Qt 6.4.2 for Windows is not in ../shared/toolchains: building it from Debian's source"
    echo "(once, about 45 minutes on 2 CPUs; kept in $qt)."
    start=$(date +%s)
    sh scripts/build-qt-windows.sh "$qt"
    echo "Qt for Windows built in $((($(date +%s) - start) / 60)) minutes."
  fi
fi
[ -x "$qt/bin/qt-cmake" ] || { echo "no Qt for Windows in $qt (bin/qt-cmake missing)" >&2; exit 1; }

# The Firebird client for Windows (Debian has none), the same way: from
# ../shared/toolchains/fbclient3.0.11-mingw64.tar.xz, else built once from
# Debian's own source (scripts/build-fbclient-windows.sh, about 7 minutes).
# MARGIVO_FBCLIENT_WINDOWS=<file> names an fbclient.dll elsewhere.
fbtarball=$checkout/../shared/toolchains/fbclient3.0.11-mingw64.tar.xz
if [ -n "${MARGIVO_FBCLIENT_WINDOWS:-}" ]; then
  fbclient=$MARGIVO_FBCLIENT_WINDOWS
elif [ -f "$fbtarball" ]; then
  fbdir=$cache/fbclient-mingw64
  sum=$(sha256sum "$fbtarball" | cut -d ' ' -f 1)
  if [ "$(cat "$fbdir/.margivo-unpacked" 2>/dev/null)" != "$sum" ]; then
    echo "Unpacking the Firebird client for Windows from $fbtarball..."
    rm -rf "$fbdir"
    mkdir -p "$cache"
    tar -xJf "$fbtarball" -C "$cache" fbclient-mingw64/fbclient.dll
    echo "$sum" >"$fbdir/.margivo-unpacked"
  fi
  fbclient=$fbdir/fbclient.dll
else
  fbclient=$cache/fbclient-built/fbclient.dll
  if [ ! -f "$fbclient" ]; then
    echo "The Firebird client for Windows is not in ../shared/toolchains: building it from"
    echo "Debian's source (once, about 7 minutes on 2 CPUs; kept in $cache/fbclient-built)."
    sh scripts/build-fbclient-windows.sh "$cache/fbclient-built"
  fi
fi
[ -f "$fbclient" ] || { echo "no Firebird client for Windows at $fbclient" >&2; exit 1; }

# The tests that reach a database compare with the Linux programs of build/
# (scripts/test-windows.sh builds them).
launcher=""
command -v ccache >/dev/null 2>&1 && launcher=ccache
"$qt/bin/qt-cmake" -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DMARGIVO_WERROR=ON \
  -DMARGIVO_BUILD_TESTS="$tests" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  -DMARGIVO_FBCLIENT_WINDOWS="$fbclient" -DMARGIVO_LINUX_TOOLS="$checkout/build"
if [ "$tests" = ON ]; then
  cmake --build build-windows -j"$(nproc)"
else
  cmake --build build-windows -j"$(nproc)" --target windows_zip
fi
mkdir -p dist
cp build-windows/margivo-windows.zip dist/margivo-windows.zip
cp build-windows/margivo-setup.exe dist/margivo-setup.exe
echo "Windows programs: dist/margivo-windows.zip, installer: dist/margivo-setup.exe"
