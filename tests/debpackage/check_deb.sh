#!/bin/sh
# Makes the Debian package of a build with its `package` target and checks it as a user
# meets it: the control fields and files, lintian, the manual page, an install by dpkg
# into a throwaway root, the installed program started from there, and the removal.
# Usage: check_deb.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
set -u
cmake=$1
build=$2
source=$3
version=$4

fail() {
    echo "FAIL: $*"
    exit 1
}

for tool in dpkg-deb dpkg-shlibdeps lintian mandoc; do
    command -v "$tool" >/dev/null 2>&1 \
        || fail "$tool is not installed (scripts/install-deps --test installs it)"
done
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    command -v fakeroot >/dev/null 2>&1 \
        || fail "fakeroot is not installed (scripts/install-deps --test installs it)"
    as_root="fakeroot"
fi

work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The package, made afresh by the target a user runs.
arch=$(dpkg --print-architecture)
deb="$build/oxbrook_${version}_${arch}.deb"
rm -f "$deb"
"$cmake" --build "$build" --target package >"$work/package.log" 2>&1 \
    || fail "the package target failed: $(tail -n 30 "$work/package.log")"
[ -f "$deb" ] || fail "the package target made no $deb: $(tail -n 30 "$work/package.log")"

# Control fields: the dependencies come from dpkg-shlibdeps, with the versions it found.
dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb --info cannot read $deb"
cat "$work/info"
field() {
    sed -n "s/^ $1: //p" "$work/info"
}
[ "$(field Package)" = oxbrook ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
for name in Maintainer Description Homepage Section Installed-Size; do
    [ -n "$(field "$name")" ] || fail "no $name field"
done
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libtbb12; do
    case ", $depends" in
        *", $library ("*) ;;
        *) fail "Depends lacks a versioned $library: '$depends'" ;;
    esac
done
grep -q ' md5sums ' "$work/info" || fail "no md5sums in the control archive"

# Exactly these files, owned by root, executable only where they should be.
dpkg-deb --contents "$deb" >"$work/contents" || fail "dpkg-deb --contents cannot read $deb"
LC_ALL=C sort -k 2 >"$work/expected" <<EOF
-rwxr-xr-x ./usr/bin/oxbrook
-rw-r--r-- ./usr/share/applications/oxbrook.desktop
-rw-r--r-- ./usr/share/doc/oxbrook/changelog.gz
-rw-r--r-- ./usr/share/doc/oxbrook/copyright
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/oxbrook.png
-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/oxbrook.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/oxbrook.png
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/oxbrook.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/oxbrook.png
-rw-r--r-- ./usr/share/man/man1/oxbrook.1.gz
-rw-r--r-- ./usr/share/metainfo/org.oxbrook.oxbrook.metainfo.xml
EOF
awk '$1 !~ /^d/ { print $1, $6 }' "$work/contents" | LC_ALL=C sort -k 2 >"$work/files"
diff -u "$work/expected" "$work/files" || fail "the package holds other files than these"
awk '$2 != "root/root"' "$work/contents" >"$work/not-root"
[ -s "$work/not-root" ] && fail "not owned by root: $(cat "$work/not-root")"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' "$work/contents" >"$work/odd-folders"
[ -s "$work/odd-folders" ] && fail "folders with odd modes: $(cat "$work/odd-folders")"

# Debian's own checks. None of their errors or warnings is accepted, and none overridden.
lintian --fail-on error,warning --display-info --pedantic "$deb" >"$work/lintian" 2>&1
lintian_status=$?
grep -v 'running with root privileges' "$work/lintian"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"

# A real install, with the package database of this system: dpkg refuses it unless every
# dependency is installed here. Any installed oxbrook is left out of the copy, so the
# package goes into an empty tree.
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates"
awk 'BEGIN { RS = ""; ORS = "\n\n" } !/^Package: oxbrook\n/' /var/lib/dpkg/status \
    >"$admin/status"
dpkg_root() {
    $as_root dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@"
}
dpkg_root -i "$deb" >"$work/install.log" 2>&1 || fail "dpkg -i: $(cat "$work/install.log")"
dpkg_root -s oxbrook | grep -q '^Status: install ok installed$' || fail "not installed"
verify=$(dpkg_root --verify oxbrook 2>&1)
[ -z "$verify" ] || fail "installed files differ from the package's md5sums: $verify"

installed="$root/usr/bin/oxbrook"
doc="$root/usr/share/doc/oxbrook"
cmp -s "$doc/copyright" "$source/LICENSE" || fail "copyright is not LICENSE"
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^oxbrook ($version) " \
    || fail "the changelog's last entry is not $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.oxbrook.oxbrook.metainfo.xml" \
    || fail "the AppStream file has no release $version"
manual=$(mandoc -T lint -W all "$root/usr/share/man/man1/oxbrook.1.gz" 2>&1) \
    || fail "mandoc: $manual"
[ -z "$manual" ] || fail "mandoc: $manual"

# The installed program starts on the offscreen platform, with the system's Qt, and
# stays up until it is told to end.
mkdir "$work/empty"
(cd "$work/empty" && QT_QPA_PLATFORM=offscreen exec "$installed") >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    grep -q '/libqoffscreen\.so' "/proc/$app_pid/maps" 2>/dev/null && break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null || fail "the installed program ended at once: $(cat "$work/app.log")"
grep -q '/libqoffscreen\.so' "/proc/$app_pid/maps" \
    || fail "the installed program loaded no offscreen platform: $(cat "$work/app.log")"
[ "$(readlink "/proc/$app_pid/exe")" = "$installed" ] || fail "another program started"
widgets=$(grep -o '/[^ ]*/libQt6Widgets\.so[.0-9]*' "/proc/$app_pid/maps" | head -n 1)
case "$widgets" in
    /usr/lib/* | /lib/*) ;;
    *) fail "Qt Widgets came from '$widgets', not the system" ;;
esac
sleep 2
kill -0 "$app_pid" 2>/dev/null || fail "the installed program ended by itself: $(cat "$work/app.log")"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 143 ] || fail "ended with status $status on SIGTERM: $(cat "$work/app.log")"

# In a real X server it also closes by its own File > Exit, with status 0.
sh "$source/tests/xwindow/run_in_x.sh" "$installed" "$work/installed-in-x.png"
case $? in
    0) ;;
    77) echo "(no X server check: its tools are missing)" ;;
    *) fail "the installed program in X" ;;
esac

dpkg_root -r oxbrook >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
left=$(find "$root/usr" -type f 2>/dev/null)
[ -z "$left" ] || fail "left after removal: $left"

echo "PASS: $(basename "$deb"): fields, files, lintian, manual page, install, start, removal"
