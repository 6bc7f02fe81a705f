#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages. Skips the work when
# everything is already there; runs apt-get as root, through sudo for any other user.
set -euo pipefail

packages=(cmake g++ make ninja-build libgtest-dev libgmock-dev libncurses-dev tmux strace ncurses-bin ncurses-term
          libvterm-dev clang libclang-rt-dev python3 man-db groff-base dpkg-dev file lintian)
missing=()
for package in "${packages[@]}"; do
  # No pipe: under pipefail, a reader that stops early could make an installed package
  # look missing.
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == *"install ok installed"* ]] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
