#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need. Safe to run again:
# only what is missing is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libxxhash-dev xxhash nlohmann-json3-dev libfmt-dev libconcurrentqueue-dev
  libssl-dev libunwind-dev libasmjit-dev libzstd-dev zlib1g-dev libpng-dev
  gcc-mips-linux-gnu binutils-mips-linux-gnu qemu-user
  spirv-headers spirv-tools glslang-tools
  xvfb xauth x11-utils sox imagemagick pngcheck gdb libdigest-crc-perl python3 python3-numpy python3-scipy file libxml2-utils
  zip unzip libarchive-tools 7zip zstd socat jq xdotool
  libvulkan-dev libvulkan-volk-dev vulkan-validationlayers vulkan-tools
  libimgui-dev libstb-dev
  libfreetype-dev fonts-lato fonts-dejavu-core
  # What the program uses at run time: the file dialog in which the player picks the ROM.
  zenity
  # The menu's emoji fallback face, and fontTools, which builds its button-prompt face.
  fonts-symbola python3-fonttools
  # For the debugger's camera tests only: an independent implementation of its matrix maths.
  libglm-dev
  # For a test only: the Direct3D 12 headers that the back end's own numbers are checked against.
  directx-headers-dev
  # For a test only: a window manager, which switches the game's window to full screen and back.
  openbox
)

# Taken from bookworm-backports: Mesa 25's lavapipe, the software Vulkan driver the GPU tests run on.
# Mesa's drivers come as one set, so the GL driver of the SDL windows is Mesa 25's too.
backports_suite=bookworm-backports
backports_packages=(mesa-vulkan-drivers)
backports_source=/etc/apt/sources.list.d/bookworm-backports.sources

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
  if ! installed "$p"; then
    missing+=("$p")
  fi
done
# A backported package counts as present only in its backported version ("~bpo" in it).
missing_backports=()
for p in "${backports_packages[@]}"; do
  if ! installed "$p" || ! dpkg-query -W -f='${Version}' "$p" | grep -q '~bpo'; then
    missing_backports+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_backports[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Several checkouts on one machine may run this at once: wait for another's apt instead of failing.
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600)
if [ ! -e "$backports_source" ]; then
  echo "[setup] adding $backports_suite"
  printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: $backports_suite" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${sudo_cmd[@]}" tee "$backports_source" >/dev/null
fi
"${apt_get[@]}" update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_backports[@]} -gt 0 ]; then
  echo "[setup] installing from $backports_suite: ${missing_backports[*]}"
  "${apt_get[@]}" install -y -qq --no-install-recommends -t "$backports_suite" "${missing_backports[@]}"
fi
