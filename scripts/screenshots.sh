#!/usr/bin/env bash
# Renders the desktop window offscreen into PNG files: after a scan of the simulated
# installation, during and after its update, after an update whose stations end verified,
# not confirmed and on another version, during a restore, the about splash, the version list, the
# package information window, the log pane opened, the welcome of a fresh installation,
# the options dialog (idle, downloading, waiting for an earlier
# download), the Wiegand settings and the device firmware selection, the toolbar focused from
# the keyboard with a button's tool tip and a grid row's tool tip, the Site book dialog over
# a scratch site book (a scan, an update and a backup) and the status bar naming the last
# service after the next scan; and the first page of
# the PDF service report of a simulated visit (an update and a backup), through pdftoppm.
# Usage: scripts/screenshots.sh [DIR]
# (default build/screenshots/): the English pictures in DIR, those of the other languages in
# DIR/de, DIR/hu and DIR/it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build/screenshots}")
cmake --preset default >/dev/null
cmake --build --preset default --target quorfw-window-screenshots quorfwupdate qup-pack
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

# The service report: one simulated visit (real time, about a minute) in a scratch home and
# site book, then its PDF in each language, its first page at 60 dpi.
visit=$scratch/visit
export HOME="$visit/home" XDG_CONFIG_HOME="$visit/home/.config" XDG_DATA_HOME="$visit/home/.local/share"
export QUORFW_SITEBOOK="$visit/sitebook.sqlite"
packages=$visit/packages
mkdir -p "$packages" "$XDG_CONFIG_HOME/quor"
printf '[Settings]\nUsername=Demo Technician\nShowDownload=0\n' >"$XDG_CONFIG_HOME/quor/quorFWupdate.conf"
"$build/tools/qup-pack" data/quick/demo-installation.qupm "$packages/demo-installation.qup"
(cd "$scratch" && "$build/bin/quorfwupdate" update --yes --simulate --folder "$packages" >/dev/null &&
  "$build/bin/quorfwupdate" backup "$visit/unit.bin" --simulate --folder "$packages" >/dev/null)
unit=$("$build/bin/quorfwupdate" installations --json | sed -n 's/.*"unit":"\([0-9]*\)".*/\1/p')
for locale in en_US de_DE hu_HU it_IT; do
  out=$dir
  [ "$locale" = en_US ] || out=$dir/${locale%_*}
  mkdir -p "$out"
  (cd "$scratch" && LANG=$locale.UTF-8 LC_ALL= LC_MESSAGES= QT_QPA_PLATFORM=offscreen \
    "$build/bin/quorfwupdate" service-report --unit "$unit" --last --out "$visit/report.pdf" >/dev/null)
  pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$visit/report.pdf" "$out/service-report"
done
