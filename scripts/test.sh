#!/usr/bin/env bash
# Builds, then runs every test (GoogleTest under Wine with one X display and
# one wineserver, and the page-script test under Node).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
source "$root/scripts/wine_env.sh"
export build
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 || true
  # Without a window manager, Wine waits for one on every top-level window it
  # destroys; windows it does not hand to a manager close at once.
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1 || true
  set +e
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
  rc=$?
  wineserver -k
  exit $rc'
