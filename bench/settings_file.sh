#!/usr/bin/env bash
# The settings file work of one run (LoadSettings, then SaveSettings of a changed value) on
# a 50 MB settings file, as a whole process, against copying the same file with `cp` (one
# read and one write) and with `dd conv=fsync` (one read and one durable write, as our
# save makes it). Runs interleaved; prints medians, spread (min to max) and the ratios.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
runs=${RUNS:-9}

# The release build of the run command, this program only.
build_release settings_file_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program reads the settings file beside itself: <name>.INI. The nineteen keys, then
# 50 MB of keys of a section the program does not know, which every save keeps.
cp "$build/bench/settings_file_bench" "$work/pomurika"
{
  printf '%s\r\n' '[指定日]' '指定日=36281' '監視=0' '[フォント]' 'フォント名=ＭＳ Ｐゴシック' 'サイズ=9' \
    'カラー=-2147483640' 'コード=128' '[画像]' "フォルダ=$work" 'ファイル名=' '指定=1' '[タイマー]' '使用=0' \
    '間隔=30' '[ラベル]' '位置=1' 'テキスト=残り%d日' '当日=当日' '超過=%d日経過' '左=0' '上=0' \
    '[ウィンドウ]' '左=0' '上=0'
  awk 'BEGIN { printf "[余白]\r\n"; for (i = 0; i < 625000; i++) printf "pad%07d=%s\r\n", i, sprintf("%68s", "x") }'
} | iconv -f UTF-8 -t CP932 >"$work/pomurika.INI"
size=$(stat -c %s "$work/pomurika.INI")

# Wall time of one run of a command, in milliseconds.
time_ms() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}

ours=() cp_times=() dd_times=()
"$work/pomurika" 0 && cp "$work/pomurika.INI" "$work/copy.INI"  # warm the page cache
for ((i = 1; i <= runs; i++)); do
  ours+=("$(time_ms "$work/pomurika" "$i")")
  cp_times+=("$(time_ms cp "$work/pomurika.INI" "$work/copy.INI")")
  dd_times+=("$(time_ms dd if="$work/pomurika.INI" of="$work/copy.INI" bs=1M conv=fsync status=none)")
done
head -c 2000 "$work/pomurika.INI" | iconv -f CP932 -t UTF-8 | grep -q "^左=$runs"$'\r'"$" || { echo "the program did not save" >&2; exit 1; }
cmp -s <(tail -c 1000 "$work/pomurika.INI") <(tail -c 1000 "$work/copy.INI") || {
  echo "the save lost the end of the file" >&2
  exit 1
}

# median, min and max of microsecond values, printed in ms
summary() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f\n", v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000 }'; }
read -r ours_med ours_min ours_max < <(summary "${ours[@]}")
read -r cp_med cp_min cp_max < <(summary "${cp_times[@]}")
read -r dd_med dd_min dd_max < <(summary "${dd_times[@]}")
echo "settings file of $size bytes, $runs runs each, median (min-max) in ms:"
echo "  LoadSettings + SaveSettings: $ours_med ($ours_min-$ours_max)"
echo "  cp:                          $cp_med ($cp_min-$cp_max)"
echo "  dd conv=fsync:               $dd_med ($dd_min-$dd_max)"
awk -v a="$ours_med" -v b="$cp_med" -v c="$dd_med" \
  'BEGIN { printf "ratio ours / cp: %.2f   ratio ours / dd conv=fsync: %.2f\n", a / b, a / c }'
