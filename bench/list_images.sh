#!/usr/bin/env bash
# ListImageFiles against `find DIR -maxdepth 1 -type f` on a folder of 100,000 entries
# (one in ten a picture, a few subfolders and hidden files), once with ASCII names and once
# with names CP932 writes only in part (kanji, accents, emoji); then, with subfolders on, against
# `find DIR -type f` on a tree of as many entries (1,110 folders three levels deep, 99 names in
# each of the deepest, a hidden folder and a link back up in each of the first level), with both
# kinds of names: whole processes on both sides, each printing what it found, runs interleaved
# (A B A B ...); prints the medians with their range and the ratio ours / find.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-7}

# The release build of the run command, this program only.
build_release list_images_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/ascii" "$work/mixed" "$work/tree_ascii" "$work/tree_mixed"
python3 - "$work" <<'PY'
import os, sys
for d, prefix in ((os.path.join(sys.argv[1], "tree_ascii"), ""), (os.path.join(sys.argv[1], "tree_mixed"), "写真_café_😀_")):
  n = 0
  for a in range(10):
    top = os.path.join(d, f"{prefix}a{a}")
    os.mkdir(top)
    os.mkdir(os.path.join(top, ".cache"))
    for i in range(10):
      open(os.path.join(top, ".cache", f"{prefix}thumb_{i}.jpg"), "w").close()
    os.symlink("..", os.path.join(top, "up"))
    for b in range(10):
      for c in range(10):
        leaf = os.path.join(top, f"{prefix}b{b}", f"{prefix}c{c}")
        os.makedirs(leaf)
        for i in range(99):
          n += 1
          if n % 10 == 0:
            name = f"photo_{n:06d}." + ("JPG" if n % 20 == 0 else "bmp")
          elif n % 50 == 3:
            name = f".hidden_{n:06d}.jpg"
          else:
            name = f"file_{n:06d}." + ("txt", "jpeg", "png", "dat")[n % 4]
          open(os.path.join(leaf, name if name.startswith(".") else prefix + name), "w").close()
for d, prefix in ((os.path.join(sys.argv[1], "ascii"), ""), (os.path.join(sys.argv[1], "mixed"), "写真_café_😀_")):
  for i in range(100000):
    if i % 10 == 0:
        name = f"photo_{i:06d}." + ("JPG" if i % 20 == 0 else "bmp")
    elif i % 1000 == 1:
        os.mkdir(os.path.join(d, f"{prefix}folder_{i:06d}.jpg"))
        continue
    elif i % 1000 == 2:
        name = f".hidden_{i:06d}.jpg"
    else:
        name = f"file_{i:06d}." + ("txt", "jpeg", "png", "dat")[i % 4]
    open(os.path.join(d, name if name.startswith(".") else prefix + name), "w").close()
PY

for kind in ascii mixed; do
  echo "$kind names: $("$build/bench/list_images_bench" "$work/$kind" | wc -l) pictures listed"
  ours=("$build/bench/list_images_bench" "$work/$kind") ref=(find "$work/$kind" -maxdepth 1 -type f)
  compare "listing 100000 entries, $kind names" ours ref
done
for kind in ascii mixed; do
  echo "tree, $kind names: $("$build/bench/list_images_bench" --subfolders "$work/tree_$kind" | wc -l) pictures listed"
  ours=("$build/bench/list_images_bench" --subfolders "$work/tree_$kind") ref=(find "$work/tree_$kind" -type f)
  compare "listing a tree of 100000 entries with subfolders, $kind names" ours ref
done
