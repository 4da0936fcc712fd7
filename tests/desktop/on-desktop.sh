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

# Openbox centres a new window by itself; told not to, it shows whether the program does.
sed 's|<center>yes</center>|<center>no</center>|' /etc/xdg/openbox/rc.xml >"$dir/rc.xml"
grep -q '<center>no</center>' "$dir/rc.xml" || { echo "openbox's placement setting not found" >&2; exit 1; }

# A free display number, told by the server itself; no access control, so that a test run
# again as an ordinary user reaches it too. Then the window manager on it.
start_desktop() {
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -ac 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "no virtual display" >"$dir/failure"; return 1; }
  export DISPLAY=":$(head -n1 "$dir/display")"
  openbox --sm-disable --config-file "$dir/rc.xml" 2>"$dir/openbox.log" &
  wm=$!
  for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "no window manager" >"$dir/failure"
  return 1
}
# With many desktops starting and ending side by side, one that ends can take its display
# from a server that has just been given the same number: the desktop then starts anew.
for attempt in 1 2 3 4 5; do
  xvfb="" wm=""
  if start_desktop; then
    pids+=("$xvfb" "$wm")
    break
  fi
  kill $wm $xvfb 2>/dev/null || true
  wait $wm $xvfb 2>/dev/null || true
  if [ "$attempt" -eq 5 ]; then
    cat "$dir/xvfb.log" "$dir/openbox.log" "$dir/failure" >&2
    exit 1
  fi
done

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
