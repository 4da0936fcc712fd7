#!/usr/bin/env bash
# Runs a test program on a desktop of its own: a virtual display, a window manager that
# maximises and minimises windows, and a notification area. It all ends with the program.
set -euo pipefail
dir=$(mktemp -d -t desktop-test.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# A free display number, told by the server itself; no access control, so that a test run
# again as an ordinary user reaches it too.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -ac 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  sleep 0.1
done
[ -s "$dir/display" ] || { cat "$dir/xvfb.log" >&2; echo "no virtual display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"

# Openbox centres a new window by itself; told not to, it shows whether the program does.
sed 's|<center>yes</center>|<center>no</center>|' /etc/xdg/openbox/rc.xml >"$dir/rc.xml"
grep -q '<center>no</center>' "$dir/rc.xml" || { echo "openbox's placement setting not found" >&2; exit 1; }
openbox --sm-disable --config-file "$dir/rc.xml" 2>"$dir/openbox.log" &
pids+=($!)
for _ in $(seq 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || { cat "$dir/openbox.log" >&2; echo "no window manager" >&2; exit 1; }
# A test may end the notification area and start it again with the same command.
export DESKTOP_TRAY="trayer --edge top --align right --widthtype request --height 24"
$DESKTOP_TRAY 2>"$dir/trayer.log" &
pids+=($!)
export DESKTOP_TRAY_PID=$!

mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime"
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
