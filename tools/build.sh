#!/usr/bin/env bash
# Configures and builds the default preset (Ninja, RelWithDebInfo, ccache) with all cores.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default -j"$(nproc)"
