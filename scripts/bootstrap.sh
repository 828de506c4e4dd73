#!/usr/bin/env bash
# Installs every Debian package that building, running and testing MirelTo needs.
# Idempotent: asks apt only for what is missing, and refreshes the package lists
# only when something is.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # the release link places the start-up code together (lld reads the list)
  lld-16
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-charts-dev qt6-svg-dev
  qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  # libraries
  libcurl4-openssl-dev libssl-dev libsqlite3-dev libsimdjson-dev libsecret-1-dev
  libavahi-client-dev libicu-dev libpcre2-dev libjemalloc-dev libqrencode-dev
  # tests
  libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-dev
  postgresql redis-server sqlite3 gnome-keyring dbus dbus-bin libsecret-tools
  avahi-daemon avahi-utils iproute2 xvfb python3 python3-websockets python3-cryptography
  zlib1g-dev
  python3-jwt python3-croniter tzdata
  # the request card tests read the PNGs back with tools of their own
  pngcheck python3-pil
  # programs the tests run (zbarimg reads QR codes back)
  curl openssl zbar-tools
  # programs the application runs (the updater unpacks releases)
  unzip
  # trying the application by keyboard under Xvfb: a window manager, and keys
  # and clicks sent from a script
  openbox xdotool
  # scripts/startup-order.sh records the code the start runs
  valgrind
  # scripts/render-tour-art.sh renders the tour pictures from their sources
  librsvg2-bin
  # the generated Java models are compiled and decoded with Jackson
  default-jdk-headless libjackson2-annotations-java libjackson2-databind-java
  # adb for users' Android emulators (tests never run it: it forks a server)
  adb
  # fonts and icons the interface draws with; DejaVu Sans Mono is the
  # monospace family fontconfig prefers (tests/support/TestMain.cpp lists
  # these packages' font folders); Noto covers the scripts of every interface
  # language: Greek, Arabic and Devanagari (core), Chinese, Japanese, Korean (cjk)
  fonts-dejavu-core fonts-inter fonts-jetbrains-mono fonts-noto-core fonts-noto-cjk fonts-firacode breeze-icon-theme
)
# The HAR test checks exports with the har-validator npm package. A node that
# came from elsewhere (with its own npm, e.g. NodeSource) is used as it is:
# Debian's npm would conflict with it.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
# The tests start their own PostgreSQL, Redis, D-Bus, keyring and Avahi
# instances; the system copies of those services are not used.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
