#!/usr/bin/env bash
# Sets up, builds and starts Quillory. Arguments go to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
exec "$ROOT/host/build/quillory" "$@"
