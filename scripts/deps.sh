#!/bin/sh
# Installs the Debian 12 packages Margivo needs to build, test and run.
# Run as root. Safe to run again: apt-get skips what is already installed.
set -eu
export DEBIAN_FRONTEND=noninteractive
packages="cmake g++ make pkg-config git clang-format
  qt6-base-dev qt6-base-private-dev libgl1-mesa-dev qt6-translations-l10n
  libgtest-dev
  firebird-dev firebird3.0-server firebird3.0-utils
  xvfb xauth x11-utils fonts-dejavu-core fonts-liberation
  libxcb1-dev xdotool locales"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi

# The managers' machines run in Brazilian Portuguese, where the system
# translates its own messages (the C library's included): the tests run in
# that locale too, so it is generated here when missing.
if ! locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; then
  sed -i 's/^# *pt_BR\.UTF-8 UTF-8/pt_BR.UTF-8 UTF-8/' /etc/locale.gen
  grep -qx 'pt_BR\.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen
fi
