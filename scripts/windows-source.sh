# Sourced by scripts/windows-qt and scripts/windows-tbb, which build a Debian source package
# for Windows into a cache folder: what both need to install packages and fetch the source.
# Expects $started (the script's start, in seconds) to be set.

elapsed() {
    seconds=$(($(date +%s) - started))
    printf '%dm %02ds' $((seconds / 60)) $((seconds % 60))
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    missing=""
    for package in "$@"; do
        case "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" in
            *"install ok installed"*) ;;
            *) missing="$missing $package" ;;
        esac
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends $missing
}

# fetch_source PACKAGE VERSION FOLDER: Debian's source of PACKAGE at VERSION, unpacked in
# FOLDER (made afresh), through a deb-src entry when there is none; sets $source to where.
fetch_source() {
    if ! apt-cache showsrc "$1" 2>/dev/null | grep -qx "Version: $2"; then
        . /etc/os-release
        echo "Adding a deb-src entry for $VERSION_CODENAME main"
        as_root sh -c "cat >/etc/apt/sources.list.d/oxbrook-deb-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        as_root apt-get update -qq
    fi
    rm -rf "$3"
    mkdir -p "$3"
    (cd "$3" && apt-get source -qq "$1=$2")
    source=$(find "$3" -mindepth 1 -maxdepth 1 -type d -name "$1-*")
    echo "Source fetched ($(elapsed))"
}
