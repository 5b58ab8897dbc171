#!/usr/bin/env bash
# Checks the desktop entry: it passes desktop-file-validate, and GIO, starting it on
# two files the way a file manager does, starts one process per file with that file
# as its only argument (a stand-in `quillory` on the PATH records each start).
set -euo pipefail
ENTRY="$(cd "$(dirname "$0")" && pwd)/app.quillory.desktop"

passed=0
failed=0
check() {
  local name="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok    $name"
  else
    failed=$((failed + 1))
    echo "FAIL  $name"
  fi
}

check "desktop-file-validate accepts the entry" desktop-file-validate "$ENTRY"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/docs"
cat >"$tmp/bin/quillory" <<'STANDIN'
#!/bin/sh
printf '%s\t%s\n' "$#" "$1" >>"$QUILLORY_LAUNCH_LOG"
STANDIN
chmod +x "$tmp/bin/quillory"
first="$tmp/docs/first note.md"
second="$tmp/docs/scan.pdf"
touch "$first" "$second"

PATH="$tmp/bin:$PATH" QUILLORY_LAUNCH_LOG="$tmp/launches" gio launch "$ENTRY" "$first" "$second"
# GIO does not wait for what it starts.
for _ in $(seq 100); do
  [[ -f "$tmp/launches" && $(wc -l <"$tmp/launches") -ge 2 ]] && break
  sleep 0.05
done
expected="$(printf '1\t%s\n1\t%s\n' "$first" "$second" | sort)"
actual="$(sort "$tmp/launches" 2>/dev/null || true)"
check "opening two files starts quillory once per file, each with its file alone" \
  test "$actual" = "$expected"
[[ "$actual" == "$expected" ]] || printf 'started with (argument count, first argument):\n%s\n' "$actual"

echo "$passed passed, $failed failed"
((failed == 0))
