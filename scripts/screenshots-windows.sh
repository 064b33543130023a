#!/usr/bin/env bash
# Takes the Win32 window's pictures under Wine, on an Xvfb display: win32-collapsed.png
# as it opens, win32-expanded.png after "More >>" and win32-hover.png with the pointer
# resting on the splash preview, in docs/ or the folder given.
# Usage: scripts/screenshots-windows.sh [SCALE [FOLDER]]   (SCALE 1 or 2: the desktop's
# scale, 96 or 192 dpi; 2 runs in a Wine prefix of its own under the build folder)
# Needs the 64-bit program (scripts/build-windows.sh), xdotool and ImageMagick, which
# it installs when missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
scale="${1:-1}"
out="$(realpath -m "${2:-$root/docs}")"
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
# A splash picture with a pink moon, by which the shots find the preview on screen: its
# colour in 15 bits, widened again, is #f7adff.
convert -size 240x160 gradient:'#3040a0-#e08060' -fill '#f0a8f8' -draw 'circle 176,52 198,52' \
    -fill '#205830' -draw 'polygon 0,120 60,100 120,125 180,98 240,118 240,160 0,160' \
    "$work/splash.png"
{
    printf '[config]\r\nsavelist=1\r\nsplashfile=splash.png\r\n[romlist]\r\ncount=4\r\n'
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
# The pointer to the moon of the preview, and a rest there.
import -window root screen.png
moon=$(convert screen.png -fill black +opaque '#f7adff' -fill white -opaque '#f7adff' -trim \
    -format '%[fx:page.x+w/2] %[fx:page.y+h/2]' info:)
xdotool mousemove $moon
sleep 0.3
xdotool mousemove_relative 1 1
sleep 2
grab "$6"
xdotool key Escape
sleep 1
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
SHOOT
mkdir -p "$out"
screen=1024x768
if [ "$scale" != 1 ]; then
    screen=2048x1536
    export VANTREL_WINEPREFIX="$root/build-windows/wine-scale-$scale"
    xvfb-run -a -s "-screen 0 ${screen}x24" bash -c "
        '$root/scripts/wine-run.sh' reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels \
            /t REG_DWORD /d $((scale * 96)) /f >/dev/null 2>&1
        '$root/scripts/wine-run.sh' reg add 'HKCU\\Software\\Wine\\Explorer\\Desktops' \
            /v Default /d $screen /f >/dev/null 2>&1
        wineserver --wait"
fi
xvfb-run -a -s "-screen 0 ${screen}x24" bash "$work/shoot.sh" "$work" "$root" "$program" \
    "$out/win32-collapsed.png" "$out/win32-expanded.png" "$out/win32-hover.png"
echo "wrote win32-collapsed.png, win32-expanded.png and win32-hover.png in $out"
