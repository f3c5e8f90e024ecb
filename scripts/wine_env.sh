# Sourced by the run scripts: one Wine prefix per build tree.
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
# wineserver -p starts in the prefix folder; Wine fills an empty one on first use.
mkdir -p "$WINEPREFIX"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko prompts on a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
