#!/bin/sh
# Installs what is missing, checks that every source file is formatted as
# .clang-format says, builds Margivo twice and runs the tests, then builds the
# test programs that run threads of ours with the thread sanitizer and runs
# them. The tests start their own Firebird server on 127.0.0.1 and stop it at
# the end. Run as root on Debian 12 from the checkout.
#
# The optimised build (warnings as errors) builds the programs as they ship
# and the tests whose results optimisation could change: those that compare
# figures, rounded amounts or formatted numbers digit for digit, and the
# whole-program tests that run the programs themselves. The build with
# address and undefined-behaviour sanitizers (warnings as errors too) builds
# and runs every test, so every line the optimised build leaves out is
# compiled and run there. bench/README.md has what each stage costs.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/check-format.sh
jobs=$(nproc)

# Without debug information: it compiles in two thirds of the time, and a
# crash is reported with its stack by the sanitizer builds. Its tests run in
# the managers' locale, Brazilian Portuguese, where the system translates
# its own messages; the sanitizer build's in the machine's own.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DMARGIVO_WERROR=ON
cmake --build build -j"$jobs" --target margivo margivo-report margivo_optimised_tests
# As many tests at once as there are processors; the whole-program tests
# under Xvfb, which time the program's exits, run alone (RUN_SERIAL).
env -u LC_ALL LANG=pt_BR.UTF-8 ctest --test-dir build -L "figures|program" --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMARGIVO_SANITIZE=ON -DMARGIVO_WERROR=ON
cmake --build build-asan -j"$jobs"
# The Firebird engine keeps process-wide caches until exit; leak checking
# would report those, not ours.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The read-ahead fetch and the refresh worker under the thread sanitizer: only
# the programs labelled "threads" are built and run, each as one test.
# tests/tsan.supp names the races reported inside the Firebird engine and Qt,
# which are not built with the sanitizer; a race in our code fails the run.
# The lock-order checker is off: the engine holds more locks at once than it
# can follow (it stops with a CHECK failure), and our code has one mutex.
# Forking once threads run is allowed: the tests that start a second program
# fork only to run it.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARGIVO_SANITIZE_THREAD=ON
cmake --build build-tsan -j"$jobs" --target margivo_thread_tests
# The sanitizer's runtime now and then fails to map its shadow memory again
# in the middle of a long test program ("ThreadSanitizer failed to allocate
# ... (errno: 12)", seen twice on this machine, in different programs, never
# with a race): a program that failed that way, when no race was reported,
# is run once more. A race fails the run at once.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp detect_deadlocks=0 die_after_fork=0"
tsan_log=build-tsan/ctest.log
if ! ctest --test-dir build-tsan -L threads --output-on-failure -j1 >"$tsan_log" 2>&1; then
  cat "$tsan_log"
  if grep -q 'ThreadSanitizer failed to allocate' "$tsan_log" &&
    ! grep -q 'ThreadSanitizer: data race\|ThreadSanitizer: lock-order\|ThreadSanitizer: thread leak' "$tsan_log"; then
    echo "The thread sanitizer's runtime could not map its memory; running the failed programs again."
    ctest --test-dir build-tsan --rerun-failed --output-on-failure -j1
  else
    exit 1
  fi
else
  cat "$tsan_log"
fi
echo "All tests passed (optimised, address and thread sanitizer builds)."
