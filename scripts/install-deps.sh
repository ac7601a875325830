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
  locales                                # the German locale the tests also run under
  clang-14 libfuzzer-14-dev              # fuzzing the file readers (scripts/fuzz.sh)
  libaravis-dev aravis-tools             # the camera library over GenICam cameras (camera_library/aravis)
  libusb-1.0-0-dev                       # needed by pkg-config for aravis-0.8
  strace                                 # the check that the Aravis tests send nothing off loopback
  qttools5-dev qttools5-dev-tools        # Qt Linguist: lupdate, lrelease and CMake's Qt5LinguistTools
  qttranslations5-l10n                   # Qt's own German texts (standard buttons of message boxes, dialogs)
  qt5-image-formats-plugins              # Qt image writers for TIFF (recording frames as uncompressed TIFF)
  dpkg-dev lintian                       # building (CPack DEB, dpkg-shlibdeps) and checking the Debian package
  desktop-file-utils appstream           # desktop-file-validate and appstreamcli for the package's metadata
  pybind11-dev python3-dev               # the Python module vexo (built for Debian's /usr/bin/python3)
  python3-numpy python3-pytest           # its frames as numpy arrays, and its tests
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests also run under a German locale (decimal comma): generate it once.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the locale de_DE.UTF-8"
  $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
