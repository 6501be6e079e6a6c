# Sourced by the test and benchmark scripts: install_packages LABEL PACKAGE... installs
# the Debian packages of the list that are not installed yet (apt-get update first,
# through sudo when not root), printing "LABEL: installing ..." before it does.
# Nothing is fetched when all of them are there, and nothing at all on a machine
# without dpkg. Reads nothing from standard input.

# Whether dpkg knows the package as installed.
package_installed() {
    local status
    status=$(dpkg -s "$1" 2>/dev/null) || return 1
    grep -q '^Status: install ok installed' <<<"$status"
}

install_packages() {
    local label=$1
    shift
    command -v dpkg >/dev/null 2>&1 || return 0
    local missing=() p
    for p in "$@"; do
        package_installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "$label: installing ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo -n)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        "${missing[@]}" </dev/null
}
