# Byte helpers for the seed makers, the benchmarks and the end-to-end tests; sourced.

# The bytes of hex pairs on standard output; blanks and line breaks are for reading only.
hex() { printf "$(tr -d ' \n' <<<"$1" | sed 's/../\\x&/g')"; }

# turned_jpeg IN OUT: the JPEG file IN with an APP1 marker right after its start of image:
# "Exif\0\0", a little-endian TIFF header and one entry, orientation (0x0112) = 6 (turned a
# quarter clockwise to be upright).
turned_jpeg() {
  {
    head -c 2 "$1"
    hex "FFE1 0022 457869660000 4949 2A00 08000000 0100 1201 0300 01000000 0600 0000 00000000"
    tail -c +3 "$1"
  } >"$2"
}
