# Installs with apt-get only the Debian packages that are missing. Sourced by the scripts.
svx_packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev qt6-translations-l10n)
# What the tests need beyond the build: the Debian package check builds the package and runs
# the distribution's checkers on it; the HEX reader is checked against files srec_cat writes.
svx_test_packages=(dpkg-dev file binutils lintian desktop-file-utils appstream srecord)
# The fuzz targets with libFuzzer (scripts/fuzz; the test run fuzzes a few seconds where clang
# has it): clang and its runtime libraries.
svx_fuzz_packages=(clang libclang-rt-dev)

svx_install_deps() {
    local missing=() p
    for p in "${svx_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
