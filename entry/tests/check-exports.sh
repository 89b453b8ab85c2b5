#!/usr/bin/env bash
# check-exports.sh <libDEzAravu.so>: the module's dynamic symbol table defines the twelve exports and
# nothing else.
set -euo pipefail

expected="CambiarAltura
CambiarTamano
CambiarTamanoW
ZmLoadDll
ZmLoadDllW
ZmUnLoadDll
getServerGuidNet
getServerGuidNetW
getServerNameNet
getServerNameNetW
getServerPublicT
getServerPublicTW"

actual=$(nm -D --defined-only "$1" | awk '{ print $NF }' | LC_ALL=C sort)
if [[ $actual != "$(LC_ALL=C sort <<<"$expected")" ]]; then
    echo "exported symbols differ from the twelve exports:" >&2
    diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") >&2 || true
    exit 1
fi
