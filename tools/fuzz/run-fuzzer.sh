#!/usr/bin/env bash
# run-fuzzer.sh <target> <corpus dir> [seconds=30]
# Builds <target> in the fuzz preset (clang, libFuzzer) and fuzzes it for the given time on a copy of
# the corpus, so the committed seeds stay as they are. Fails when the fuzzer finds a crash.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 <target> <corpus dir> [seconds]" >&2
    exit 2
fi
target=$1
corpus=$2
seconds=${3:-30}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

cd "$source_dir"
# The fuzz tests run in parallel under ctest; one build at a time in the shared fuzz tree.
mkdir -p build-fuzz
(
    flock 9
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz --target "$target"
) 9>build-fuzz/.build.lock

# Other fuzz tests may be configuring the tree meanwhile: a vanishing folder must not fail the search.
binary=$(find "$source_dir/build-fuzz" -type f -name "$target" -perm -u+x 2>/dev/null | head -n 1 || true)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
if [[ -d $corpus ]]; then
    cp -r "$corpus"/. "$work/corpus/"
fi

if [[ -z $binary ]]; then
    echo "fuzz target $target not found under build-fuzz" >&2
    exit 1
fi

"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" "$work/corpus"
