#!/usr/bin/env bash
# Formats every C++ file of the project with its .clang-format;
# with --check, changes nothing and fails where a file differs.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
if [ "${1:-}" = "--check" ]; then mode=(--dry-run -Werror); fi
find app bench core fuzz ui \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --style=file "${mode[@]}"
