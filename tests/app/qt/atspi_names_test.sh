#!/usr/bin/env bash
# Reads the window's controls through AT-SPI, as a screen reader does: every button,
# field and list has a name, the radio buttons are radio buttons and the gauge is a
# progress bar. Skipped (77) where Xvfb, the AT-SPI bus or python3-pyatspi is missing.
#   atspi_names_test.sh PROGRAM
set -u
program=$(realpath "$1")
# The system's Python, which the distribution's pyatspi belongs to.
python=/usr/bin/python3
for tool in Xvfb dbus-run-session "$python" /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "no python3-pyatspi: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/inner.sh" <<'INNER'
set -u
program=$(realpath "$1")
work=$2
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 1
cd "$work"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$program" >/dev/null 2>&1 &
app=$!
status=0
/usr/bin/python3 - <<'PY' || status=$?
import sys, time
import pyatspi

def find_app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.startswith("vantrel-builder"):
                return app
        time.sleep(0.1)
    return None

app = find_app()
if app is None:
    print("the window never showed on the AT-SPI bus")
    sys.exit(1)
time.sleep(1)
controls = []
def walk(node):
    for child in node:
        if child is None:
            continue
        controls.append((child.getRoleName(), child.name))
        walk(child)
walk(app)
failures = []
wanted = {"push button", "text", "list", "check box", "radio button"}
for role, name in controls:
    if role in wanted and not name:
        failures.append("a %s without a name" % role)
radios = {name for role, name in controls if role == "radio button"}
for name in ("SMS", "SMS2", "GameGear", "follow sprite", "follow mem"):
    if name not in radios:
        failures.append("%s is no radio button" % name)
if "progress bar" not in {role for role, name in controls}:
    failures.append("the capacity gauge is no progress bar")
names = {name for role, name in controls}
for name in ("Add files...", "Remove", "Games", "Title", "Follow value", "Move up", "Move down"):
    if name not in names:
        failures.append("nothing is called %s" % name)
for line in failures:
    print(line)
print("%d controls read" % len(controls))
sys.exit(1 if failures else 0)
PY
kill "$app" "$bus" "$xvfb" 2>/dev/null
wait 2>/dev/null
exit $status
INNER
dbus-run-session -- bash "$work/inner.sh" "$program" "$work"
