# Shared helpers of scripts/run and scripts/test. Sourced, not run.
set -euo pipefail

VELLORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages LIST...
# Installs the packages of the lists (scripts/debian-packages-LIST.txt: "run" for building and
# running Vellora, "test" for the tests, fuzzing and CI checks) that are not installed yet; does
# nothing when all are.
ensure_packages() {
    local wanted="" missing=() list
    for list in "$@"; do
        wanted+=" $(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$VELLORA_ROOT/scripts/debian-packages-$list.txt")"
    done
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

# configure_and_build_preset PRESET
# Configures with the CMake preset (again only when the compiler cache setting changes) and builds
# what its build preset names, incrementally with Ninja.
configure_and_build_preset() {
    local preset=$1 build_dir="$VELLORA_ROOT/build/$1" launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    local options="preset $preset ${launcher[*]}" stamp="$build_dir/.vellora-configure-options"
    cd "$VELLORA_ROOT"
    if [ ! -f "$build_dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$options" ]; then
        cmake --preset "$preset" "${launcher[@]}"
        echo "$options" > "$stamp"
    fi
    cmake --build --preset "$preset" --parallel "$(nproc)"
}
