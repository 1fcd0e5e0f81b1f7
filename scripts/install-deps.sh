#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libjpeg62-turbo-dev liblzo2-dev libgtest-dev libgmock-dev
          libbenchmark-dev libfreetype-dev fonts-liberation ccache
          libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev espeak-ng)
# `install-deps.sh fuzz`: also clang and its sanitizer and libFuzzer runtimes (make fuzz).
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}"
  echo "Install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
