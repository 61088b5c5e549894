#!/bin/sh
# Runs the built program in a real X server: the window appears at its size, the status
# bar carries the start-up message, and File > Exit by keyboard ends it with status 0.
# Then on a large index: what is typed and clicked while it loads is acted on after.
# Usage: run_in_x.sh PROGRAM SCREENSHOT
set -u
program=$1
screenshot=$2

for tool in Xvfb xdotool import tesseract; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps --test installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

. "$(dirname "$0")/../xserver.sh"
start_x_server
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# An empty folder: no index to load.
mkdir "$work/empty"
(cd "$work/empty" && exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Oxbrook$' | head -n 1)
[ -n "$window" ] || fail "no window named Oxbrook appeared; program said: $(cat "$work/app.log")"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "369x505" ] || fail "window is $geometry, not 369x505"

# Read the status bar as a person would: from the pixels. A busy machine may paint late.
read_status() {
    import -window "$window" "$screenshot" || fail "no screenshot"
    convert "$screenshot" -crop 369x40+0+465 -resize 400% -colorspace Gray "$work/status.png"
    tesseract "$work/status.png" - 2>/dev/null | tr '\n' ' '
}
# Reads the status bar every half second, up to TRIES times, until it holds EXPECTED.
await_status() {
    expected=$1
    tries=$2
    for _ in $(seq "$tries"); do
        sleep 0.5
        text=$(read_status)
        case "$text" in
            *"$expected"*) return 0 ;;
        esac
    done
    return 1
}
await_status "Failed to load data file vozevoviz" 20 || fail "status bar reads '$text'"

# Alt+F opens the menu, X takes Exit. A key sent before a busy machine has shown the menu
# is lost, so the pair is sent again while the program still runs.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
for attempt in 1 2 3; do
    xdotool key --clearmodifiers alt+f
    sleep $((attempt))
    xdotool key --clearmodifiers x
    for _ in $(seq 50); do
        kill -0 "$app_pid" 2>/dev/null || break 2
        sleep 0.1
    done
    # A menu left open by a lost X closes before the next try.
    xdotool key --clearmodifiers Escape
done
kill -0 "$app_pid" 2>/dev/null && fail "File > Exit did not end the program"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit status $status"

# Millions of lines take a while to load. A search typed and a click on Find while the
# window shows the progress must wait for the load: run inside it, they would find nothing
# and the load's own message would then replace theirs.
mkdir "$work/large"
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "dir%d/img%d.img:tex_%d\n", i % 997, i, i }' \
    >"$work/large/vozevoviz_1.txt"
(cd "$work/large" && exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Oxbrook$' | head -n 1)
[ -n "$window" ] || fail "no window appeared on the large index; program said: $(cat "$work/app.log")"
# Keys go where the pointer is while no window manager gives the focus.
xdotool mousemove --window "$window" 80 40
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool type --delay 5 "img2999999."
xdotool mousemove --window "$window" 200 40 click 1
await_status "Found 1 results" 40 \
    || fail "after typing and clicking Find during the load the status bar reads '$text'"
kill "$app_pid"
app_pid=
echo "PASS: window 369x505, status bar '$text' after a search made during a load, exit status 0"
