#!/usr/bin/env bash
# Renders the desktop window offscreen into PNG files: after a scan of the simulated
# installation, during and after its update, after an update whose stations end verified,
# not confirmed and on another version, during a restore, the about splash, the version list, the
# package information window, the options dialog (idle, downloading, waiting for an earlier
# download), the Wiegand settings and the device firmware selection.
# Usage: scripts/screenshots.sh [DIR]
# (default build/screenshots/): the English pictures in DIR, those of the other languages in
# DIR/de, DIR/hu and DIR/it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build/screenshots}")
cmake --preset default >/dev/null
cmake --build --preset default --target quorfw-window-screenshots
build=$PWD/build/default
# From a scratch folder: a restore leaves its trace (Backup.log) in the working folder.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorfw-shots.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for locale in en_US de_DE hu_HU it_IT; do
  out=$dir
  [ "$locale" = en_US ] || out=$dir/${locale%_*}
  (cd "$scratch" && QUORFW_BINARY_DIR="$build" QT_QPA_PLATFORM=offscreen \
    "$build/tests/gui/quorfw-window-screenshots" "$out" "$locale.UTF-8")
done
