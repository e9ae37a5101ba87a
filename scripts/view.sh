#!/usr/bin/env bash
# Builds the viewer (in build-release/, showing the build's progress) and opens it on the sample
# file that ships with the repository, as dorsik. Arguments are added to its command line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
if [ ! -f build-release/CMakeCache.txt ]; then
  echo "Building DRK in build-release/ for the first time; later runs start at once."
fi
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release --target drk
# dorsik takes the path as it is; arguments (options such as -m or +N) come before it.
exec build-release/dorsik "$@" samples/sample.txt
