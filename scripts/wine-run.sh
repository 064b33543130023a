#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross builds' tests: a prefix of our own,
# no Mono or Gecko set-up prompts, and Wine's own chatter off so the program's
# output is all that shows. Windows open on a virtual desktop of Wine's own, which
# draws their frames and needs no window manager (a display is needed all the same:
# DISPLAY, e.g. from Xvfb). The first run makes the prefix.
set -euo pipefail

export WINEPREFIX=${VANTREL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
ready="$WINEPREFIX/.vantrel-ready"
# A prefix made before Wine's 32-bit half was installed (or removed) starts no program
# any more, so the prefix is made again when that changes, or when Wine does.
signature="$(wine --version 2>/dev/null) $([ -e /usr/lib/wine/wine ] && echo with-32-bit)"
if [ "$(cat "$ready" 2>/dev/null)" != "$signature" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Several tests may start at once; one of them makes the prefix.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ "$(cat "$ready" 2>/dev/null)" != "$signature" ]; then
        if [ -e "$ready" ]; then
            rm -rf "$WINEPREFIX"  # one of ours, made for another Wine
        fi
        wineboot --init >/dev/null 2>&1 || true
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
            >/dev/null 2>&1
        wineserver --wait || true
        printf '%s' "$signature" >"$ready"
    fi
    flock -u 9
    exec 9>&-
fi
exec wine "$@"
