#!/usr/bin/env bash
# Builds the user manual, resources/Manual.pdf, from resources/manual/manual.rst and its pictures
# (taken by scripts/manual-screenshots.sh) with rst2pdf, a small packaged tool that the normal
# build does not need: the PDF is committed and embedded in the program from there. Installs
# rst2pdf with apt when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rst2pdf >/dev/null; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    echo "Installing: rst2pdf"
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends rst2pdf
fi
source=resources/manual
missing=0
for image in $(grep -o 'images/[A-Za-z0-9_.-]*\.png' "$source/manual.rst" | sort -u); do
    if [ ! -f "$source/$image" ]; then
        echo "build-manual: $source/$image is missing (scripts/manual-screenshots.sh takes it)" >&2
        missing=1
    fi
done
[ "$missing" -eq 0 ] || exit 1
# rst2pdf reports a problem of the text as a warning and goes on: here it stops the build.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
(cd "$source" && rst2pdf manual.rst --stylesheets=manual.yaml --font-path=../fonts \
    -o ../Manual.pdf) 2>&1 | tee "$output"
if grep -q -E '(ERROR|WARNING|SEVERE)' "$output"; then
    echo "build-manual: rst2pdf reported problems (above)" >&2
    exit 1
fi
echo "resources/Manual.pdf: $(stat -c %s resources/Manual.pdf) bytes"
