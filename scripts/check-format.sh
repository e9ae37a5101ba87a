#!/usr/bin/env bash
# Fails when a C++ file of the repository is not formatted as the checked-in .clang-format says,
# and names the files with the command that formats them. The version is pinned to clang-format
# 14, the one Debian 12 ships: other versions place some lines differently.
# Usage: scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "$format is missing (Debian: clang-format-14)" >&2
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h')
else
  mapfile -d '' files < <(find src tests bench fuzz -name '*.cpp' -print0 -o -name '*.h' -print0)
fi
unformatted=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  "$format" --dry-run --Werror "$file" 2>/dev/null || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (fix with: $format -i FILE...):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says"
