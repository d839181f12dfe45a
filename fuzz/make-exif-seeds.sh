#!/usr/bin/env bash
# Writes the seeds of exif_fuzz (APP1 payloads in both byte orders, one with the dates) and JPEG
# seeds with an orientation tag or the dates for jpeg_fuzz (needs the JPEG seeds of
# make-picture-seeds.sh).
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

# DateTime ("2021:01:02 03:04:05") in the first directory, and DateTimeOriginal
# ("2019:07:14 09:30:00") in the Exif directory that its tag 0x8769 points to.
hex "457869660000 4949 2A00 08000000 0200
     3201 0200 14000000 26000000
     6987 0400 01000000 3A000000 00000000
     32303231 3A30313A 30322030 333A3034 3A303500
     0100 0390 0200 14000000 4C000000 00000000
     32303139 3A30373A 31342030 393A3330 3A303000" >"$exif/dates.bin"

# JPEG seeds with the marker right after the start of image: a turning one, a mirroring one and
# one with the dates.
app1() { hex "FFE1 $(printf '%04X' $(($(stat -c %s "$1") + 2)))"; cat "$1"; }
for pair in "baseline little-6" "progressive big-8" "cmyk offset-3" "grey dates"; do
  set -- $pair
  { head -c 2 "$jpg/$1.jpg"; app1 "$exif/$2.bin"; tail -c +3 "$jpg/$1.jpg"; } >"$jpg/$1-exif-$2.jpg"
done
