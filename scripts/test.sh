#!/usr/bin/env bash
# Sets up and builds everything, then runs every test suite: host unit
# tests, UI unit tests, browser tests against the real host commands, and
# the desktop program itself under Xvfb. Exits non-zero if any suite fails.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh" || { echo "setup failed"; exit 1; }

export ARTIFACTS="$ROOT/artifacts"
mkdir -p "$ARTIFACTS"
passed=0
failed=0
failures=()

suite() {
  local name="$1"
  shift
  echo
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
}

suite "host unit tests" ctest --test-dir "$ROOT/host/build" --output-on-failure --timeout 120
suite "ui unit tests" bash -c "cd '$ROOT/ui' && npm test --silent"
suite "browser tests" bash -c "cd '$ROOT/ui' && QUILLORY_TEST_SERVER='$ROOT/host/build/quillory-test-server' npm run e2e --silent"
suite "desktop tests" python3 "$ROOT/host/tests/desktop/desktop_test.py" "$ROOT/host/build/quillory"
suite "restart tests" python3 "$ROOT/host/tests/desktop/restart_test.py" "$ROOT/host/build/quillory"
suite "window tests" python3 "$ROOT/host/tests/desktop/windows_test.py" "$ROOT/host/build/quillory"
suite "printing tests" python3 "$ROOT/host/tests/desktop/print_test.py" "$ROOT/host/build/quillory"
suite "export tests" python3 "$ROOT/host/tests/desktop/export_test.py" "$ROOT/host/build/quillory"
suite "pdf view tests" python3 "$ROOT/host/tests/desktop/pdf_view_test.py" "$ROOT/host/build/quillory"
suite "menu window tests" python3 "$ROOT/host/tests/desktop/menus_test.py" "$ROOT/host/build/quillory"
suite "theme screenshots" python3 "$ROOT/host/tests/desktop/theme_test.py" "$ROOT/host/build/quillory"
suite "shell extension" "$ROOT/shell_ext/test.sh"

echo
((failed)) && echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed"
((failed == 0))
