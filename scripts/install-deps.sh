#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the project.
# Packages already present are left alone; nothing is downloaded when all are.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools          # Qt 5 Widgets, DBus, Test, Concurrent
  libpugixml-dev                         # sequence files (XML)
  libinih-dev                            # camera configuration and simulator files (INI)
  libgtest-dev libgmock-dev              # unit tests
  libbenchmark-dev                       # benchmarks under bench/
  dbus                                   # session bus for the automation tests
  xvfb xauth fonts-dejavu-core           # running the programs without a screen
  libaravis-dev aravis-tools             # the camera library over GenICam cameras (camera_library/aravis)
  libusb-1.0-0-dev                       # needed by pkg-config for aravis-0.8
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
