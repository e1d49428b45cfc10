#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${RUN_PACKAGES[@]}"
cmake --preset plain -DBUILD_TESTING=OFF
cmake --build build --target array-save-load -j"$(nproc)"
exec build/app/array-save-load
