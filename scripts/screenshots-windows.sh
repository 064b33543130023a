#!/usr/bin/env bash
# Takes the Win32 window's pictures for the README under Wine, on an Xvfb display:
# docs/win32-collapsed.png as it opens and docs/win32-expanded.png after "More >>".
# Needs the 64-bit program (scripts/build-windows.sh), xdotool and ImageMagick, which
# it installs when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="$root/build-windows/vantrel-builder.exe"
if [ ! -f "$program" ]; then
    echo "No $program: run scripts/build-windows.sh first" >&2
    exit 1
fi
missing=()
for package in xvfb xauth xdotool imagemagick wine wine64; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rom() { { printf '%016d' 0; printf '%s' "$1"; head -c "$2" /dev/zero; } >"$work/$1"; }
rom "Alpha Mission (J).ngp" 2000000
rom "Über Spiel.ngp" 1048576
rom "Café Racer (E).ngp" 524288
rom "Puzzle Link.ws" 262144
head -c 1000 /dev/zero >"$work/vantrel.gba"
{
    printf '[config]\r\nsavelist=1\r\n[romlist]\r\ncount=4\r\n'
    i=0
    for name in "Alpha Mission (J).ngp" "Über Spiel.ngp" "Café Racer (E).ngp" "Puzzle Link.ws"; do
        printf '%d=Z:%s\r\n' "$i" "$(echo "$work/$name" | tr / '\\')"
        i=$((i + 1))
    done
} >"$work/NGP.ini"

cat >"$work/shoot.sh" <<'SHOOT'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
"$2/scripts/wine-run.sh" "$3" &
program=$!
# Wine makes its prefix on the first run; wait for the window, then for its list.
for _ in $(seq 60); do
    if xdotool search --name '^Vantrel$' >/dev/null 2>&1; then
        break
    fi
    sleep 1
done
sleep 2
grab() {
    # The whole screen in the scratch folder; the window alone goes to docs/, as
    # Wine's desktop around it is one flat colour.
    import -window root screen.png
    convert screen.png -trim +repage "$1"
}
grab "$4"
# Five tab stops from the list to "More >>", which Enter presses.
xdotool key Tab Tab Tab Tab Tab Return
sleep 2
grab "$5"
xdotool key Escape
sleep 1
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
SHOOT
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/shoot.sh" "$work" "$root" "$program" \
    "$root/docs/win32-collapsed.png" "$root/docs/win32-expanded.png"
echo "wrote docs/win32-collapsed.png and docs/win32-expanded.png"
