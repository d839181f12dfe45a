#!/usr/bin/env bash
# Qt's own choosers speak Japanese like the program, whatever the locale, and what Qt keeps
# of them goes to the program's folder of the user's settings. Under LANG=C the folder chooser
# opened from the options dialog looks otherwise than with Qt's translations out of reach,
# and the folder it creates gets Qt's Japanese name; the font chooser has Qt's Japanese title.
# A life without a chooser writes nothing among the user's settings; one with choosers writes
# pomurika/QtProject.conf there (the folder the user's alone) and nothing at the root.
# With E2E_SCREENSHOTS naming a folder, the two pictures of the chooser are copied there.
set -euo pipefail
source "$(dirname "$0")/harness.bash" && e2e_setup "$1"

# Starts the program in the C locale with the settings folder $1; sets $pid and $win as
# start_program does.
start_in_c_locale() {
  env LANG=C LC_ALL=C LANGUAGE= XDG_CONFIG_HOME="$1" "$work/app/pomurika" &
  pid=$!
  add_cleanup "kill $pid 2>/dev/null"
  win=$(wait_for_title '^ポムリカ for Windows$') || fail "pomurika showed no window"
}

# Opens the folder chooser from the options dialog (the folder edit by its mnemonic, then
# the browse button after it); sets $chooser.
open_folder_chooser() {
  open_options
  xdotool key alt+d Tab space
  chooser=$(wait_for_title '^ｲﾒｰｼﾞを読み込むﾌｫﾙﾀﾞを指定してください。$') || fail "the folder chooser did not open"
  sleep 0.5
}

mkdir "$work/pics"
convert -size 300x200 xc:'#336699' "BMP3:$work/pics/a.bmp"
write_ini '[画像]' "フォルダ=$work/pics" "ファイル名=$work/pics/a.bmp" '指定=0' '[ウィンドウ]' '左=100' '上=80'

config=$work/config
start_in_c_locale "$config"
sleep 0.5
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
[[ ! -e $config ]] || fail "a life without a chooser wrote among the user's settings: $(find "$config")"

# The reference: the same chooser with Qt's translations out of reach (qt.conf beside the
# executable moves them; the plug-ins stay where they are), and a settings folder of its own
# so that no history of another run shows in it.
cat >"$work/app/qt.conf" <<EOF
[Paths]
Prefix=$(qtpaths6 --query QT_INSTALL_PREFIX)
Plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
Translations=$work/no-translations
EOF
start_in_c_locale "$work/config-english"
open_folder_chooser
import -window "$chooser" "$work/english.png"
kill "$pid"
wait_for_exit "$pid" 10 || fail "the program did not end on SIGTERM"
rm "$work/app/qt.conf"

start_in_c_locale "$config"
open_folder_chooser
# A right-click in the folder list, then its new-folder command by its access key: the
# folder gets the name Qt gives it, on disk.
read -r _ _ cw ch < <(geometry "$chooser")
xdotool mousemove --window "$chooser" $((cw * 7 / 10)) $((ch / 2)) click 3
sleep 0.5
xdotool key n
wait_until 5 test -d "$work/pics/新しいフォルダ" ||
  fail "the chooser's new folder is not Japanese: $(ls "$work/pics")"
xdotool key Escape
sleep 0.5
import -window "$chooser" "$work/japanese.png"
if [[ -n ${E2E_SCREENSHOTS:-} ]]; then cp "$work/english.png" "$work/japanese.png" "$E2E_SCREENSHOTS/"; fi
# Qt's texts are all over the chooser (labels, buttons, the list's headings), and they size
# it: the part both pictures have must differ in many pixels.
read -r ew eh < <(identify -format '%w %h\n' "$work/english.png")
read -r jw jh < <(identify -format '%w %h\n' "$work/japanese.png")
common="$((ew < jw ? ew : jw))x$((eh < jh ? eh : jh))+0+0"
convert "$work/english.png" -crop "$common" "$work/english-common.png"
convert "$work/japanese.png" -crop "$common" "$work/japanese-common.png"
differ=$(compare -metric AE "$work/english-common.png" "$work/japanese-common.png" null: 2>&1 || true)
[[ $differ =~ ^[0-9]+ ]] || fail "the screenshots could not be compared: $differ"
((BASH_REMATCH[0] > 1000)) || fail "the chooser looks as it does without Qt's translations ($differ pixels differ)"
xdotool key Escape
wait_until 5 bash -c "! xdotool search --all --onlyvisible --pid $pid 2>/dev/null | grep -qx $chooser" ||
  fail "Escape did not close the folder chooser"

# The font chooser from the message text's edit (its mnemonic) and the button after it in
# the keyboard order; without a window manager the closed chooser left the focus nowhere.
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key alt+m Tab space
font=$(wait_for_title '^フォントの選択$') || fail "no font chooser with Qt's Japanese title"
xdotool windowfocus --sync "$font" 2>/dev/null || true
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"

[[ -f $config/pomurika/QtProject.conf ]] || fail "Qt's settings are not in the program's folder: $(find "$config")"
[[ $(stat -c %a "$config/pomurika") == 700 ]] || fail "the program's settings folder is not the user's alone: $(stat -c %a "$config/pomurika")"
[[ -z $(find "$config" -maxdepth 1 -type f) ]] || fail "Qt wrote at the root of the user's settings: $(find "$config")"
echo ok
