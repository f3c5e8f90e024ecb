#!/usr/bin/env bash
# Builds, then runs the sample host under Wine with a virtual X display.
# Arguments go to the sample host (see README).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
source "$root/scripts/wine_env.sh"
export build
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wineserver -p
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1 || true
  set +e
  wine "$build/bin/sample_host.exe" "$@"
  rc=$?
  wineserver -k
  exit $rc' sample_host "$@"
