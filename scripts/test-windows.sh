#!/bin/sh
# Builds the Windows programs and their tests (scripts/windows.sh --tests)
# and runs the tests under Wine, headless on a virtual display, in a Wine
# prefix of their own: the tests that need no database (the settings file,
# the helpers, dates and regional formats, the Firebird client's look-up and
# a start-up without it, the desktop layer), the whole program from the zip,
# and the programs with the Windows Firebird client against the tests' own
# server on 127.0.0.1, compared with the Linux programs.
# Run as root on Debian 12 from the checkout.
set -eu
cd "$(dirname "$0")/.."
# The Linux report tool and sample database kit the Windows programs are
# compared with, from the Linux build of scripts/test.sh when there is one.
if [ ! -f build/CMakeCache.txt ]; then
  sh scripts/deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DMARGIVO_WERROR=ON
fi
cmake --build build -j"$(nproc)" --target margivo-report margivo-sampledb
sh scripts/windows.sh --tests
start=$(date +%s)
ctest --test-dir build-windows --output-on-failure -j1
echo "The Windows tests ran under Wine in $(($(date +%s) - start)) s."
echo "Screenshot of margivo.exe under Wine: build-windows/artefatos/margivo-cliente-ausente.png"
