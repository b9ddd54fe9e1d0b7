#!/usr/bin/env bash
# Takes the manual's screenshots of the real program (resources/manual/images), on a virtual
# display of its own, with a fresh home and bus, in a network namespace of its own. Builds build/
# first when the program is missing. Look at every picture before building the manual with
# scripts/build-manual.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bin/Marvolanto ]; then
    bash scripts/build.sh
fi
export MARVOLANTO_BUILD_DIR="$PWD/build"
export PYTHONDONTWRITEBYTECODE=1
exec scripts/isolated.sh /usr/bin/python3 resources/manual/screenshots.py resources/manual/images
