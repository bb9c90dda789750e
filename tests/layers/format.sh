#!/bin/sh
# Every C++ source is laid out as .clang-format says. Reported as skipped
# (77) where clang-format 14, the version the layout was settled with, is
# missing: other versions lay a few constructs out differently.
set -eu
cd "$(dirname "$0")/../.."
tool=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1 && "$candidate" --version | grep -q 'version 14\.'; then
        tool=$candidate
        break
    fi
done
if [ -z "$tool" ]; then
    echo "clang-format 14 is missing; the layout was not checked"
    exit 77
fi
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 "$tool" --dry-run --Werror
echo "every source is laid out as .clang-format says"
