#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Mirovane needs
# (compilers aside). Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
    libgl-dev libxkbcommon-dev
    libsqlite3-dev sqlite3 libssl-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    fonts-noto-cjk opencc
    clang libfuzzer-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
