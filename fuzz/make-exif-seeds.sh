#!/usr/bin/env bash
# Writes the seeds of exif_fuzz (APP1 payloads in both byte orders) and JPEG seeds with an
# orientation tag for jpeg_fuzz (needs the JPEG seeds of make-picture-seeds.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exif="$root/fuzz/corpus/exif_fuzz"
jpg="$root/fuzz/corpus/jpeg_fuzz"
mkdir -p "$exif"

source "$root/scripts/bytes.sh"

# "Exif\0\0", then the TIFF header and a first directory of two entries (make, orientation).
hex "457869660000 4949 2A00 08000000 0200
     0F01 0200 04000000 41424300
     1201 0300 01000000 0600 0000 00000000" >"$exif/little-6.bin"
hex "457869660000 4D4D 002A 00000008 0002
     010F 0002 00000004 41424300
     0112 0003 00000001 0008 0000 00000000" >"$exif/big-8.bin"
# The directory further on, behind padding.
hex "457869660000 4949 2A00 10000000 0000000000000000 0100
     1201 0300 01000000 0300 0000 00000000" >"$exif/offset-3.bin"

# JPEG seeds with the marker right after the start of image: a turning one and a mirroring one.
app1() { hex "FFE1 $(printf '%04X' $(($(stat -c %s "$1") + 2)))"; cat "$1"; }
for pair in "baseline little-6" "progressive big-8" "cmyk offset-3"; do
  set -- $pair
  { head -c 2 "$jpg/$1.jpg"; app1 "$exif/$2.bin"; tail -c +3 "$jpg/$1.jpg"; } >"$jpg/$1-exif-$2.jpg"
done
