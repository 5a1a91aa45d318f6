# Sourced by the scripts that build from Debian's source packages; not run.

# debian_source ARGS...: `apt-get source ARGS...` in the current folder,
# through a private apt configuration (in ./apt) whose only list is the
# deb-src twin of the system's Debian list: the system's own lists stay as
# they are.
debian_source() {
  list=/etc/apt/sources.list.d/debian.sources
  [ -f "$list" ] || { echo "no $list to make a deb-src list from" >&2; exit 1; }
  mkdir -p apt/sources apt/lists/partial
  sed 's/^Types: deb$/Types: deb-src/' "$list" >apt/sources/debian-src.sources
  apt_private="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$(pwd)/apt/sources
    -o Dir::State::Lists=$(pwd)/apt/lists"
  if [ ! -f apt/.updated ]; then
    # shellcheck disable=SC2086
    apt-get $apt_private update >/dev/null
    touch apt/.updated
  fi
  # shellcheck disable=SC2086
  apt-get $apt_private source "$@"
}
