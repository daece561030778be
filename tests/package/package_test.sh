#!/usr/bin/env bash
# Builds the Debian package from a release build of only what it ships, unpacks it, runs the
# unpacked program (version, and a batch save against the unpacked simulator) and runs lintian,
# desktop-file-validate and appstreamcli on it.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2

missing=()
for tool in dpkg-deb dpkg-shlibdeps dpkg-architecture lintian desktop-file-validate appstreamcli \
    file readelf gzip; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIPPED: the package check needs ${missing[*]}; ./scripts/test installs them"
    exit 77
fi

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
elapsed() { echo "  ($((SECONDS - $1)) s)"; }

# Configured once; later runs rebuild only what changed.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
start=$SECONDS
echo "Release build of the packaged targets and the package in $build"
log=$build.log
if ! { cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPENDRAVISOR_BENCH=OFF "${launcher[@]}" &&
    rm -f "$build"/pendravisor_*.deb &&
    cmake --build "$build" -j"$(nproc)" --target package; } >"$log" 2>&1; then
    tail -n 40 "$log"
    fail "the package could not be built (whole log: $log)"
fi
elapsed $start

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
debs=("$build"/pendravisor_*_"$arch".deb)
[ -f "${debs[0]}" ] || fail "no pendravisor_<version>_$arch.deb in $build"
deb=${debs[0]}
echo "Package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" ||
    fail "the dependencies were not computed: $(dpkg-deb -f "$deb" Depends)"

# Everything of one run in one folder beside the build, gone at the end: the unpacked tree, the
# simulator's link, the saved file, and the temporary folder (lintian leaves files in it).
work=$(mktemp -d "$build.check.XXXXXX")
root=$work/root
mkdir "$work/tmp"
export TMPDIR=$work/tmp
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$root"

app_id=de.pendravisor.Pendravisor
for file in usr/bin/pendravisor usr/libexec/pendravisor/pendravisor-window usr/bin/pendravisor-sim \
    "usr/lib/$multiarch/libprofi32sv955.so" usr/share/pendravisor/Pendravisor.html \
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
    usr/share/icons/hicolor/scalable/apps/pendravisor.svg \
    usr/share/icons/hicolor/256x256/apps/pendravisor.png \
    usr/share/man/man1/pendravisor.1.gz usr/share/man/man1/pendravisor-sim.1.gz \
    usr/share/doc/pendravisor/copyright usr/share/doc/pendravisor/changelog.gz; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done

# Batch mode and --version load no window library: the window is a program of its own.
if readelf -d "$root/usr/bin/pendravisor" | grep -q 'NEEDED.*libQt'; then
    fail "/usr/bin/pendravisor links the window libraries"
fi

# The unpacked program, without a display and away from the user's settings.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= PENDRAVISOR_INI="$work/test.ini" "$@"
}
version=$(run "$root/usr/bin/pendravisor" --version) || fail "pendravisor --version failed"
echo "$version"
[[ "$deb" == *"_${version#pendravisor }_$arch.deb" ]] ||
    fail "the package name does not carry the program version ($version)"

"$root/usr/bin/pendravisor-sim" --link "$work/bus" </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [ -e "$work/bus" ] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
done
[ -e "$work/bus" ] || fail "pendravisor-sim did not start: $(cat "$work/sim.out")"
code=0
run "$root/usr/bin/pendravisor" -s "$work/probe.mkd" "$work/bus" 2>"$work/batch.err" || code=$?
[ "$code" -eq 0 ] || fail "batch save ended with $code: $(cat "$work/batch.err")"
grep -q $'^\\[System\\]\r$' "$work/probe.mkd" &&
    grep -q $'^Konfigurator=pendravisor\r$' "$work/probe.mkd" ||
    fail "the saved file lacks its sections: $(head -c 300 "$work/probe.mkd")"
echo "Batch save against the unpacked simulator: exit status 0"

start=$SECONDS
status=0
findings=$(lintian --fail-on error,warning --info "$deb" 2>&1) || status=$?
grep -v "running with root privileges" <<<"$findings" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"
echo "lintian: no errors or warnings"
elapsed $start

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
echo "desktop-file-validate and appstreamcli: valid"
