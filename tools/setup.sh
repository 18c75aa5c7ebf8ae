#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# only what is missing is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libxxhash-dev xxhash nlohmann-json3-dev libfmt-dev libconcurrentqueue-dev
  libunwind-dev libasmjit-dev libzstd-dev zlib1g-dev libpng-dev
  gcc-mips-linux-gnu binutils-mips-linux-gnu qemu-user
  xvfb xauth sox imagemagick gdb libdigest-crc-perl python3 file libxml2-utils
  zip unzip libarchive-tools 7zip zstd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "[setup] installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
