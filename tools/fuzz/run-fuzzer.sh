#!/usr/bin/env bash
# run-fuzzer.sh <fuzz target binary> <corpus dir> [seconds=30]
# Fuzzes a target that build-fuzzers.sh built for the given time on a copy of the corpus, so the
# committed seeds stay as they are. Fails when the fuzzer finds a crash.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 <fuzz target binary> <corpus dir> [seconds]" >&2
    exit 2
fi
binary=$1
corpus=$2
seconds=${3:-30}

if [[ ! -x $binary ]]; then
    echo "fuzz target $binary not built (tools/fuzz/build-fuzzers.sh)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
if [[ -d $corpus ]]; then
    cp -r "$corpus"/. "$work/corpus/"
fi

"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" "$work/corpus"
