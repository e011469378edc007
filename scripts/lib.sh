# Shared helpers of scripts/run and scripts/test. Sourced, not run.
set -euo pipefail

VELLORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages of scripts/debian-packages.txt that are not installed yet; does nothing when all are.
ensure_packages() {
    local wanted missing=()
    wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$VELLORA_ROOT/scripts/debian-packages.txt")
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build BUILD_DIR TARGET [cmake -D options...]
# Configures once (again only when the options change) and builds incrementally with Ninja.
configure_and_build() {
    local build_dir=$1 target=$2
    shift 2
    # A compiler cache, when one is installed, makes rebuilds in other checkouts cheap.
    command -v ccache >/dev/null 2>&1 && set -- "$@" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    local options="$*" stamp="$build_dir/.vellora-configure-options"
    if [ ! -f "$build_dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$options" ]; then
        cmake -S "$VELLORA_ROOT" -B "$build_dir" -G Ninja "$@"
        echo "$options" > "$stamp"
    fi
    cmake --build "$build_dir" --target "$target" -- -j"$(nproc)"
}
