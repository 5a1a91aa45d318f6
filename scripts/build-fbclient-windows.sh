#!/bin/sh
# Builds the Firebird 3.0.11 client library for 64-bit Windows, fbclient.dll,
# with MinGW-w64 from Debian's own source packages (firebird3.0 and
# libtommath), into DIR: the DLL needs only Windows' own DLLs (the MinGW
# runtime and libtommath are linked in). The tests under Wine reach their
# server with it, and the Windows package carries it for desktops that have no
# client of their own. About 7 minutes on 2 CPUs.
# The Makefile, the three source fixes MinGW needs and the build's
# configuration header are in scripts/fbclient-windows/.
# Usage (as root on Debian 12): build-fbclient-windows.sh DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
case $1 in
  /*) out=$1 ;;
  *) out=$(pwd)/$1 ;;
esac
recipe=$(cd "$(dirname "$0")/fbclient-windows" && pwd)
export DEBIAN_FRONTEND=noninteractive
# The cross compiler; gpre, isql-fb and the embedded engine for the
# generated sources; ICU's and zlib's headers (the libraries are loaded at run
# time by the client, never linked); a native compiler for the build's own
# tools (btyacc, cloop).
apt-get install -y --no-install-recommends g++-mingw-w64-x86-64-posix \
  gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
  firebird-dev firebird3.0-utils firebird3.0-server-core libicu-dev zlib1g-dev \
  build-essential dpkg-dev patch make xz-utils >/dev/null

work="$out.work"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The sources, from Debian's deb-src twin of the system's list, unpacked
# with Debian's own patches applied.
. "$(dirname "$recipe")/debian-source.sh"
debian_source firebird3.0=3.0.11.33637.ds4-2+deb12u1 >/dev/null
debian_source libtommath=1.2.0-6+deb12u1 >/dev/null
fb=$work/firebird3.0-3.0.11.33637.ds4
tom=$work/libtommath-1.2.0

# MinGW's own isinf, a Debian server patch that signals with kill(), and the
# atomics' counter that MinGW's build left non-volatile.
patch -d "$fb" -p1 <"$recipe/fbclient-mingw.patch" >/dev/null

# The host tools (btyacc, cloop, gpre) make the generated sources, then the
# DLL is cross-compiled.
make -C "$recipe" -j"$(nproc)" FB="$fb" TOM="$tom" B="$work/obj" NAT="$work/native" \
  OUT="$work/out" >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "the client's build failed; its log: $work/build.log" >&2
  exit 1
}
mkdir -p "$out"
cp "$work/out/fbclient.dll" "$out/fbclient.dll"
cd /
rm -rf "$work"
echo "Windows Firebird client: $out/fbclient.dll"
