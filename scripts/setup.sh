#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian 12 machine, and makes
# 32-bit x86 programs runnable (natively where the kernel allows, else via qemu-user).
# Safe to run repeatedly: it installs only what is missing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build g++-multilib python3 file binutils
  libspdlog-dev libfmt-dev nlohmann-json3-dev googletest
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  qemu-user
  clang-14 libclang-rt-14-dev clang-format
  wine wine32:i386 wine32-preloader:i386
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libbrotli-dev brotli pkg-config
  xvfb xauth x11-utils xdotool imagemagick chromium jq
)

# Node and npm build and test the launcher page: taken from Debian like the
# rest when the machine has none (a node installed some other way is kept,
# and its own npm with it).
command -v node >/dev/null || PKGS+=(nodejs)
command -v npm >/dev/null || PKGS+=(npm)

missing=()
have_i386=0
dpkg --print-foreign-architectures | grep -qx i386 && have_i386=1
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "Missing packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
  if [ $have_i386 = 0 ]; then dpkg --add-architecture i386; fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

command -v node >/dev/null && command -v npm >/dev/null || { echo "node and npm were installed but cannot be found" >&2; exit 1; }

# Can this machine run a 32-bit x86 program? If not, register qemu-user for i386 ELF.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main(void){return 0;}\n' > "$probe_dir/p.c"
gcc -m32 -o "$probe_dir/p" "$probe_dir/p.c"
if ! "$probe_dir/p" 2>/dev/null; then
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    mount binfmt_misc -t binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && [ -w /proc/sys/fs/binfmt_misc/register ]; then
    # i386 ELF: magic and mask as the kernel documents for qemu-user (F: open the interpreter now).
    echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
      > /proc/sys/fs/binfmt_misc/register
  fi
  "$probe_dir/p" || { echo "32-bit programs cannot run on this machine" >&2; exit 1; }
fi
echo "setup: ok"
