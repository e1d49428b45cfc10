#!/usr/bin/env bash
# Renders the hicolor PNG icons from the scalable one; run by hand after
# changing app/array-save-load.svg, and commit the PNGs and the Windows icon.
set -euo pipefail
cd "$(dirname "$0")"
source ../../scripts/packages.sh
bash ../../scripts/install-deps.sh "${ICON_PACKAGES[@]}"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "array-save-load-$size.png" ../array-save-load.svg
done
# The Windows program's icon resource holds the same pictures.
icotool --create --output array-save-load.ico \
  array-save-load-{16,24,32,48,64,128}.png --raw=array-save-load-256.png
