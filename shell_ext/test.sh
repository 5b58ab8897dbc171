#!/usr/bin/env bash
# Builds the Explorer command DLL, its test program and the stand-in quillory.exe
# with mingw-w64, runs the test under Wine (headless, in a prefix of its own under
# build/), then checks the Linux desktop entry. Exits non-zero on any failure.
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$HERE/build"

make -C "$HERE" -j2 all || { echo "shell extension build failed"; exit 1; }

WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
WINESERVER="$(dirname "$WINE")/wineserver"
[[ -x "$WINESERVER" ]] || WINESERVER="$(command -v wineserver)"
export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko prompts when the prefix is made; no window system needed.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  "$WINE" wineboot -i >/dev/null 2>&1 || { echo "could not create the Wine prefix"; exit 1; }
fi

work="$BUILD/work"
rm -rf "$work"
mkdir -p "$work"
log="$BUILD/wine-test.log"
started=$(date +%s%N)
"$WINE" "$BUILD/bin/shell_ext_test.exe" "Z:${work//\//\\}" 2>&1 | tee "$log"
wine_status=${PIPESTATUS[0]}
echo "wine test run: $((($(date +%s%N) - started) / 1000000)) ms"
"$WINESERVER" -k 2>/dev/null
rm -rf "$work"

# A crash under Wine can still end with status 0: success also needs the final count.
wine_ok=0
if ((wine_status == 0)) && tail -n 1 "$log" | grep -Eq '^[0-9]+ passed, 0 failed$'; then
  wine_ok=1
fi

echo
"$HERE/linux/desktop_entry_test.sh"
desktop_status=$?

((wine_ok && desktop_status == 0))
