#!/bin/sh
# Runs the built program on a real X server with the accessibility bus of a private D-Bus
# session, and reads its result list from outside, as a screen reader does.
# Usage: run_atspi.sh PROGRAM
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb dbus-run-session; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps --test installs it)"
        exit 77
    fi
done
# The system's Python holds the bindings that Debian's packages install.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c "import gi; gi.require_version('Atspi', '2.0')" >/dev/null 2>&1; then
        python=$candidate
        break
    fi
done
if [ -z "$python" ] || [ ! -f /usr/share/dbus-1/services/org.a11y.Bus.service ]; then
    echo "SKIP: no AT-SPI bus or Python bindings (scripts/install-deps --test installs them)"
    exit 77
fi

work=$(mktemp -d)
cleanup() {
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}
. "$here/../xserver.sh"
start_x_server
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Four rows whose order differs by each column and each direction.
mkdir "$work/index"
printf 'b.img:tex_c\nd.img:tex_a\na.img:tex_d\nc.img:tex_b\n' >"$work/index/vozevoviz_1.txt"

# Inside the session: the program, told that a tool listens, and the reader beside it.
cat >"$work/session.sh" <<SESSION
cd "$work/index" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/app.log" 2>&1 &
app_pid=\$!
timeout 60 "$python" "$here/check_table.py" "$(basename "$program")"
status=\$?
kill \$app_pid 2>/dev/null
wait \$app_pid 2>/dev/null
exit \$status
SESSION
dbus-run-session -- sh "$work/session.sh" 2>"$work/session.log"
status=$?
if [ "$status" -ne 0 ]; then
    echo "the program said: $(cat "$work/app.log")"
    grep -v 'fd limit' "$work/session.log"
fi
exit "$status"
