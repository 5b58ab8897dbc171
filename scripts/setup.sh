#!/usr/bin/env bash
# Installs what is missing, then builds the document UI and the host.
# Safe to run again: every step skips work that is already done.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

APT_PACKAGES=(
  build-essential cmake pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev nlohmann-json3-dev
  libgtest-dev
  nodejs npm python3
  xvfb xauth xdotool openbox imagemagick chromium dbus-x11
  libenchant-2-dev hunspell-en-us hunspell webkit2gtk-driver poppler-utils
  g++-mingw-w64-x86-64 wine64 desktop-file-utils libglib2.0-bin
  libreoffice-writer-nogui pandoc qpdf mupdf-tools
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  # A command that is already on the PATH (a newer Node, say) counts as present.
  case "$pkg" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
    python3) command -v python3 >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# UI dependencies, reinstalled only when the lock file changed.
cd "$ROOT/ui"
stamp="node_modules/.quillory-lock"
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
npm run build

cmake -S "$ROOT/host" -B "$ROOT/host/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/host/build" -j"$(nproc)"
