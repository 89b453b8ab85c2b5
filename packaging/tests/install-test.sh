#!/usr/bin/env bash
# Builds the packages from the build tree given, unpacks them into a scratch root (no root rights,
# no network), starts the installed zappserver with the installed example settings on a free
# loopback port, sets up a company and a user with the installed zadmin and logs in with the
# installed zmenu, which loads the installed module.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/../../tools/zappserver-process.sh"
work=$(mktemp -d)
cleanup() {
    stop_zappserver || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

timeout 300 cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
root="$work/root"
for package in zm-server zm-client; do
    deb=$(ls "$work/packages/${package}_"*.deb) || fail "no package $package"
    [ "$(dpkg-deb --field "$deb" Package)" = "$package" ] || fail "$deb is not $package"
    dpkg-deb -x "$deb" "$root"
done
grep -q libqt6sql6-sqlite <<<"$(dpkg-deb --field "$work"/packages/zm-server_*.deb Depends)" ||
    fail "zm-server does not depend on the SQLite driver"
# Listed whole first: a grep -q that stops early would end tar with SIGPIPE, which pipefail counts.
controls=$(dpkg-deb --ctrl-tarfile "$work"/packages/zm-server_*.deb | tar -t)
grep -qx './postinst' <<<"$controls" || fail "zm-server has no postinst"

for file in usr/bin/zappserver usr/bin/zadmin usr/bin/zmenu usr/lib/zm/libDEzAravu.so usr/include/zm/exports.h \
    etc/zm/zappserver.ini lib/systemd/system/zappserver.service usr/share/zm-server/schema/scripts/001_library.sql; do
    [ -e "$root/$file" ] || [ -e "$root/usr/$file" ] || fail "$file is not installed"
done
unit=$(find "$root" -path '*/lib/systemd/system/zappserver.service' | head -n 1)
for directive in 'User=zappserver' 'ProtectSystem=strict' 'StateDirectory=zappserver' 'Restart=on-failure' \
    'ExecStart=/usr/bin/zappserver --settings /etc/zm/zappserver.ini'; do
    grep -qx "$directive" "$unit" || fail "the unit lacks $directive"
done

# systemd's own check, where systemd is installed: every directive known. The program it names is not
# on this machine's /usr/bin, which is the one complaint to expect.
if command -v systemd-analyze >/dev/null; then
    complaints=$(systemd-analyze verify "$unit" 2>&1 | grep -v 'Command /usr/bin/zappserver is not executable' || true)
    [ -z "$complaints" ] || fail "systemd-analyze verify: $complaints"
fi

for program in zappserver zadmin zmenu; do
    version=$("$root/usr/bin/$program" --version) || fail "$program --version"
    [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+ ]] || fail "$program --version said: $version"
done

# The example settings as installed, but for the database file, which the service keeps in its state
# directory: here a scratch folder stands in for /var/lib/zappserver.
settings="$work/zappserver.ini"
state="$work/state"
mkdir "$state"
grep -qx 'database=/var/lib/zappserver/zappserver.sqlite' "$root/etc/zm/zappserver.ini" ||
    fail "the example settings do not keep the database in the state directory"
sed "s|^database=/var/lib/zappserver/|database=$state/|" "$root/etc/zm/zappserver.ini" >"$settings"

start_zappserver "$root/usr/bin/zappserver" "$work/server.out" "$work/server.err" \
    --settings "$settings" --listen 127.0.0.1:0 ||
    { cat "$work/server.err" >&2; fail "the installed zappserver did not start"; }
[ -f "$state/zappserver.sqlite" ] || fail "no database in the state directory"

zadmin=("$root/usr/bin/zadmin" --settings "$settings")
printf 'COD_EMPR;NOM_EMPR\r\n1;Empresa de prueba\r\n' >"$work/empresas.csv"
"${zadmin[@]}" import-companies "$work/empresas.csv" >/dev/null || fail "zadmin import-companies"
printf '%s\n' 'clave-de-prueba' | "${zadmin[@]}" user add PRUEBA --company 1 --password-stdin >/dev/null ||
    fail "zadmin user add"

env -u DISPLAY -u WAYLAND_DISPLAY -u ZM_MODULE QT_QPA_PLATFORM=offscreen timeout 120 "$root/usr/bin/zmenu" \
    --selftest --server "$address" --user PRUEBA --company 1 --password-stdin <<<'clave-de-prueba' \
    >"$work/zmenu.out" 2>&1 || { cat "$work/zmenu.out" >&2; fail "the installed zmenu could not log in"; }
grep -q 'prueba superada' "$work/zmenu.out" || fail "zmenu said: $(cat "$work/zmenu.out")"

status=0
stop_zappserver || status=$?
[ "$status" = 0 ] || fail "zappserver stopped with exit $status"
echo "1 passed, 0 failed: packages install, the installed server starts with its example settings and a login works"
