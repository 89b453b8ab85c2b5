#!/usr/bin/env bash
# build-fuzzers.sh <build tree>
# Configures the fuzz preset (clang, libFuzzer) in the given tree and builds all its fuzz targets there.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 <build tree>" >&2
    exit 2
fi
tree=$1

cd "$(dirname "$0")/../.."
cmake --preset fuzz -B "$tree" >/dev/null
cmake --build "$tree" --target fuzzers
