#!/usr/bin/env bash
# Builds the viewer and opens it on the sample file that ships with the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release --target drk >/dev/null
# DOS names use backslashes between directories; the first slash starts the file field.
exec build-release/drk '/samples\sample.txt' "$@"
