#!/usr/bin/env bash
# The Debian package, given its path: lintian finds nothing to warn about, the AppStream
# file and the manual page are clean, and the installed program, started by a plain user
# from a tree that user cannot write, keeps its settings in that user's ~/.config and
# shows the sample pictures at its first start. Runs as root (it starts the program as
# nobody).
set -euo pipefail
deb=$(realpath "$1")
if [[ $(id -u) -ne 0 ]]; then exec sudo "$0" "$deb"; fi
# shellcheck source=tests/e2e/harness.bash
source "$(dirname "$0")/../e2e/harness.bash"

# The program runs as nobody, one instance per user: runs of this test take turns.
exec {lock}>/tmp/pomurika-deb-test.lock
flock "$lock"
# In /tmp whatever TMPDIR says, so that nobody can reach the installed tree.
work=$(mktemp -d /tmp/pomurika-deb.XXXXXX)
add_cleanup 'rm -rf "$work"'
chmod 755 "$work"
pkg="$work/root"
dpkg -x "$deb" "$pkg"
version=$(dpkg-deb -f "$deb" Version)

# --- the package itself ---
lintian --fail-on error,warning --info "$deb" || fail "lintian"
appstreamcli validate --no-net "$pkg"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$pkg" || fail "appstreamcli validate-tree"
man_page="$pkg/usr/share/man/man1/pomurika.1.gz"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" >/dev/null 2>"$work/man.err"
[[ ! -s "$work/man.err" ]] || fail "man warns: $(cat "$work/man.err")"
lexgrog "$man_page" >/dev/null || fail "the manual page has no NAME line whatis can read"

depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libjpeg62-turbo qt6-qpa-plugins fonts-noto-cjk fonts-ipafont-gothic qt6-translations-l10n; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "Depends lacks $dep: $depends"
done
[[ $(ls "$pkg/usr/bin") == pomurika ]] || fail "/usr/bin holds more than the program: $(ls "$pkg/usr/bin")"
for f in sample1.jpg sample2.jpg sample3.bmp; do
  [[ -f "$pkg/usr/share/pomurika/$f" ]] || fail "no $f in /usr/share/pomurika"
done
entry="$pkg/usr/share/applications/pomurika.desktop"
for line in 'Exec=pomurika %f' 'Icon=pomurika'; do
  grep -qx "$line" "$entry" || fail "the desktop entry lacks $line"
done

# One version everywhere: the program's, the changelog's, the AppStream release's.
[[ $("$pkg/usr/bin/pomurika" --version) == "pomurika $version" ]] || fail "--version is not $version"
[[ $(zcat "$pkg/usr/share/doc/pomurika/changelog.gz" | dpkg-parsechangelog -l- -S Version) == "$version" ]] ||
  fail "the changelog's last entry is not $version"
grep -q "<release version=\"$version\"" "$pkg"/usr/share/metainfo/*.metainfo.xml || fail "no AppStream release $version"

# --- the installed program run by nobody ---
user=65534
install -d -m 700 -o $user -g $user "$work/home" "$work/run"
# The program's per-user runtime folder when the system made none for nobody.
[[ -e /tmp/pomurika-$user ]] || add_cleanup "rm -rf /tmp/pomurika-$user"
start_xvfb
# A command, not a function, so that $! of a start in the background is the program's.
as_user=(env -i PATH=/usr/bin:/bin HOME="$work/home" USER=nobody LOGNAME=nobody LANG=C.UTF-8
  XDG_RUNTIME_DIR="$work/run" DISPLAY="$DISPLAY" setpriv "--reuid=$user" "--regid=$user" --clear-groups)
[[ -z $("${as_user[@]}" find "$pkg" -writable) ]] || fail "nobody can write the installed tree"

settings="$work/home/.config/pomurika/pomurika.INI"
ini() { iconv -f CP932 -t UTF-8 "$settings" | tr -d '\r'; }
start_installed() {
  "${as_user[@]}" "$pkg/usr/bin/pomurika" &
  pid=$!
  add_cleanup "kill $pid 2>/dev/null"
  win=$(wait_for_window "$pid") || fail "pomurika showed no window"
  sleep 0.5
}

# First start: a sample picture, moved by a drag and kept through the exit command.
start_installed
read -r x0 y0 w h < <(geometry "$win")
sizes=" $(identify -format '%wx%h ' "$pkg"/usr/share/pomurika/*)"
[[ $sizes == *" ${w}x$h "* ]] || fail "window is ${w}x$h, no sample picture's size ($sizes)"
drag_window "$win" 100 100
read -r x y w h < <(geometry "$win")
[[ "$x $y" == "$((x0 + 40)) $((y0 + 20))" ]] || fail "the drag left the window at $x,$y"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"

[[ -f "$settings" && $(stat -c %u "$settings") == "$user" ]] || fail "no settings file of nobody's at $settings"
[[ $(ini_value ウィンドウ 左) == "$x" && $(ini_value ウィンドウ 上) == "$y" ]] || fail "window position not saved"
[[ $(realpath "$(ini_value 画像 フォルダ)") == "$pkg/usr/share/pomurika" ]] || fail "picture folder is $(ini_value 画像 フォルダ)"

# Second start: the window comes back where it was left.
start_installed
read -r x2 y2 w h < <(geometry "$win")
[[ "$x2 $y2" == "$x $y" ]] || fail "after a restart the window is at $x2,$y2, not $x,$y"
exit_through_menu "$win"
wait_for_exit "$pid" 10 || fail "the exit command did not end the program"
echo "ok"
