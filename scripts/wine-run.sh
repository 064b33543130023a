#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross builds' tests: a prefix of our own,
# no Mono or Gecko set-up prompts, and Wine's own chatter off so the program's
# output is all that shows. The first run makes the prefix.
set -euo pipefail

export WINEPREFIX=${VANTREL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -d "$WINEPREFIX" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Several tests may start at once; one of them makes the prefix.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -d "$WINEPREFIX" ]; then
        wineboot --init >/dev/null 2>&1 || true
        wineserver --wait || true
    fi
    flock -u 9
fi
exec wine "$@"
