#!/bin/sh
# Runs the Windows package as a user would: unzipped into an empty folder of the Wine
# drive C:, started from its own folder (which holds no index), with nothing on the PATH
# but Windows, so that every DLL must come from the zip. On the windows platform in an X
# server: the window appears at its size, the status bar reads the start-up message
# (read back from the pixels), showing it opened no Direct3D (a GPU probe that cost Wine
# about 200 ms of the start-up) and loaded none of the libraries only a GPU or a file
# dialog needs (their set-up is some 60 ms of the start-up under Wine), and closing it, by
# File > Exit or by Alt+F4, ends the program with status 0.
#   tests/windows/run_zip.sh ZIP SCREENSHOT
set -u
zip=$(realpath "$1")
screenshot=$2

fail() {
    echo "FAIL: $*"
    exit 1
}
for tool in Xvfb xdotool import tesseract unzip wine; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done

export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/oxbrook/wine64}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_PLATFORM_PLUGIN_PATH WAYLAND_DISPLAY
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || fail "no Wine folder"
# A Wine server still running from an earlier program keeps that one's display, and would
# put the window there instead of in the X server started below.
wineserver -w

work=$(mktemp -d "$WINEPREFIX/drive_c/oxbrook-zip.XXXXXX")
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

unzip -q "$zip" -d "$work/unzipped" || fail "cannot unzip $zip"
program=$(find "$work/unzipped" -maxdepth 2 -name oxbrook.exe)
[ -n "$program" ] || fail "no oxbrook.exe in $zip"
folder=$(dirname "$program")
[ -e "$folder/vozevoviz_1.txt" ] && fail "the zip holds an index"

. "$(dirname "$0")/../xserver.sh"
start_x_server

# start [WINEDEBUG]: the program, its output in app.log.
start() {
    (cd "$folder" && WINEDEBUG=${1:-$WINEDEBUG} exec wine ./oxbrook.exe) >"$work/app.log" 2>&1 &
    app_pid=$!
    window=
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^Oxbrook$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && return
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid"
            fail "the program ended with status $? before showing a window: $(cat "$work/app.log")"
        fi
        sleep 0.1
    done
    fail "no window named Oxbrook appeared; program said: $(cat "$work/app.log")"
}

# Waits for the program to end after $1 and checks its status.
ended() {
    for _ in $(seq 150); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "$1 did not end the program"
    wait "$app_pid"
    status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status after $1; program said: $(cat "$work/app.log")"
}

# Wine traces each Direct3D 9 object made, and each library loaded.
start "-all,trace+d3d9,trace+loaddll"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "369x505" ] || fail "window is $geometry, not 369x505"
# Let the first paint finish, then read the status bar as a person would.
sleep 1
import -window "$window" "$screenshot" || fail "no screenshot"
convert "$screenshot" -crop 369x40+0+465 -resize 400% -colorspace Gray "$work/status.png"
text=$(tesseract "$work/status.png" - 2>/dev/null | tr '\n' ' ')
# Wine draws Tahoma at 8 pt without smoothing, and there "fi" and "_1" read as "fie" and
# "_l": the words around them must be whole.
case "$text" in
    *"Failed to load data f"*" vozevoviz_"*".txt"*) ;;
    *) fail "status bar reads '$text'" ;;
esac
grep -q 'Direct3DCreate9' "$work/app.log" && fail "showing the window opened Direct3D"
# Direct3D 9 and 11, DXGI and their shared core, OpenGL, the common dialogs and the printing
# library they bring.
unneeded=$(grep -ioE '[\\/](d3d9|d3d11|dxgi|wined3d|opengl32|comdlg32|winspool)\.(dll|drv)"' "$work/app.log" |
    tr -d '\\/"' | sort -u | tr '\n' ' ')
[ -z "$unneeded" ] || fail "showing the window loaded $unneeded"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+f
sleep 0.5
xdotool key --clearmodifiers x
ended "File > Exit"

start
sleep 1
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+F4
ended "Alt+F4"

echo "PASS: unzipped program ran from $(basename "$folder") on its own DLLs; window 369x505,"
echo "      status bar '$text', no Direct3D opened nor GPU or dialog library loaded,"
echo "      exit status 0 after File > Exit and after Alt+F4"
