#!/usr/bin/env bash
# Makes the README's screenshots under Xvfb: docs/screenshot-window.png (the picture
# window with its message) and docs/screenshot-options.png (the options dialog, opened
# through the right-click menu). Builds the release first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
BUILD_TARGET=pomurika "$root/scripts/build.sh" "$root/build/release" Release
release="$root/build/release"

# A private copy of the program with a settings file of its own, so the shots do not
# depend on (or change) the settings of the build folder.
# shellcheck source=tests/e2e/harness.bash
source "$root/tests/e2e/harness.bash"
e2e_setup "$release/pomurika"
cp "$release"/sample*.* "$work/app/"
write_ini '[指定日]' "指定日=$(($(today_date_value) + 100))" \
  '[フォント]' 'フォント名=ＭＳ Ｐゴシック' 'サイズ=20' 'カラー=16777215' \
  '[画像]' "フォルダ=$work/app" '指定=0' \
  '[ラベル]' 'テキスト=記念日まで あと%d日' '左=24' '上=20' \
  '[ウィンドウ]' '左=40' '上=40'
mkdir -p "$root/docs"

start_program "$work/app/sample1.jpg"
sleep 1.5  # the picture decodes and paints
import -window "$win" "$root/docs/screenshot-window.png"

# The options dialog, through the right-click menu and its access key.
xdotool mousemove --window "$win" 200 200 click 3
sleep 0.5
xdotool key o
options=""
for _ in $(seq 50); do
  options=$(xdotool search --all --onlyvisible --pid "$pid" --name '^ｵﾌﾟｼｮﾝ設定$' 2>/dev/null | head -n1 || true)
  [[ -n "$options" ]] && break
  sleep 0.1
done
[[ -n "$options" ]] || fail "the options dialog did not open"
sleep 1  # its controls take their values at its first tick
import -window "$options" "$root/docs/screenshot-options.png"
xdotool windowfocus --sync "$options" 2>/dev/null || true
xdotool key Escape
sleep 0.5

exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "pomurika did not end"
echo "Screenshots: $root/docs/screenshot-window.png $root/docs/screenshot-options.png"
