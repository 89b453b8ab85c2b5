#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need. Run as root (or with sudo).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    exec sudo bash "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
# libxlsxwriter-dev: zadmin export-payroll --format xlsx; unzip: its tests read the xlsx back;
# dpkg-dev and file: CPack reads the programs' library needs for the Debian packages (tools/package.sh);
# haproxy: the TCP load balancer in front of several zappservers (tools/cluster-demo.sh, the cluster tests);
# pgbouncer: the connection pooler in transaction mode between the servers and PostgreSQL (its tests).
apt-get install -y --no-install-recommends \
    cmake ninja-build g++ ccache pkg-config git \
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev qt6-translations-l10n \
    libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libpq-dev \
    postgresql-15 openssl poppler-utils clang libclang-rt-14-dev \
    xvfb xauth fonts-liberation2 fonts-dejavu-core procps \
    libxlsxwriter-dev unzip dpkg-dev file haproxy pgbouncer
