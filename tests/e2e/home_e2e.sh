#!/usr/bin/env bash
# End to end, with the real program on a virtual X screen: a text file opened with Tallowby is converted
# through the settings window into UTF-16 (big-endian) in place, its original kept in Tallowby_Originals; the home
# window is drawn; quitting writes Tallowby.xml, Tallowby.his and Wobbin.prf. Every wait is bounded.
# Usage: home_e2e.sh <tallowby executable>
set -euo pipefail
exe=$(readlink -f "$1")
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/app.log" ] && { echo "--- program output"; cat "$work/app.log"; }
  exit 1
}
# wait_for <seconds> <command...>: runs the command every 0.2 s until it succeeds.
wait_for() {
  local limit=$(( $1 * 5 )); shift
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
window() { xdotool search --onlyvisible --name "$1" | head -n 1; }
has_window() { [ -n "$(window "$1")" ]; }
# A visible window titled "Tallowby" other than the home window: a message box. (Its title is not where
# xdotool's search looks, so each window's name is asked.)
box() {
  local w
  for w in $(xdotool search --onlyvisible --name ""); do
    [ "$w" != "$home" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Tallowby" ] && { echo "$w"; return; }
  done
  return 0
}
has_box() { [ -n "$(box)" ]; }
# Keys go to the focused window (the X server's test extension, which Qt takes like real keys).
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "$2"
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
prefs="$XDG_CONFIG_HOME/Tallowby"
mkdir -p "$HOME/docs" "$prefs"
# The version check runs, but against a closed port of this machine; the batch window replaces originals;
# the history's last conversion is the one the settings window starts from.
printf '<ProductSite>\n<![CDATA[https://127.0.0.1:9/]]>\n</ProductSite>\n' > "$prefs/Tallowby.xml"
printf '%s\r' "UTF-8 to UTF-16" > "$prefs/Tallowby.his"
xml_inode=$(stat -c %i "$prefs/Tallowby.xml")
doc="$HOME/docs/note.txt"
printf 'caf\xc3\xa9 \xe2\x82\xac\n' > "$doc"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

cd "$HOME/docs"
"$exe" note.txt >"$work/app.log" 2>&1 &
app_pid=$!

wait_for 20 has_window "^Tallowby$" || fail "the home window did not show"
home=$(window "^Tallowby$")
wait_for 20 has_window "Conversion Settings" || fail "the settings window did not show"
press "$(window "Conversion Settings")" Return

originals="$HOME/docs/Tallowby_Originals"
wait_for 20 test -f "$originals/note.txt" || fail "the original did not move into Tallowby_Originals"
# The run ends with its summary in a box; answer it.
wait_for 20 has_box || fail "no summary after the conversion"
press "$(box)" Return
no_box() { ! has_box; }
wait_for 10 no_box || fail "the summary box stayed"

expected="$work/expected"
printf '\x00c\x00a\x00f\x00\xe9\x00 \x20\xac\x00\n' > "$expected"
cmp "$doc" "$expected" || { od -An -tx1 "$doc"; fail "the converted file's bytes differ"; }
cmp "$originals/note.txt" <(printf 'caf\xc3\xa9 \xe2\x82\xac\n') || fail "the original changed"

# Without a window manager every window sits at the screen's corner: bring the home window to the top.
xdotool windowraise "$home"
sleep 0.5
import -window "$home" "$work/home.png" || fail "no screenshot of the home window"
convert_bin=/usr/bin/convert
[ -x "$convert_bin" ] || convert_bin=convert
colours=$("$convert_bin" "$work/home.png" -format '%k' info:)
[ "$colours" -gt 16 ] || fail "the home window looks blank ($colours colours)"
[ -n "${TALLOWBY_E2E_SCREENSHOT:-}" ] && cp "$work/home.png" "$TALLOWBY_E2E_SCREENSHOT"

press "$home" ctrl+q
wait_for 20 bash -c "! kill -0 $app_pid" || fail "the program did not quit"
rc=0
wait "$app_pid" || rc=$?
app_pid=""
[ "$rc" -eq 0 ] || fail "the program ended with status $rc"

for f in Tallowby.xml Tallowby.his Wobbin.prf; do
  [ -s "$prefs/$f" ] || fail "$f was not written"
done
# Saved through a new file renamed over the old one.
[ "$(stat -c %i "$prefs/Tallowby.xml")" != "$xml_inode" ] || fail "Tallowby.xml was not written on quitting"
grep -q "ProductSite" "$prefs/Tallowby.xml" || fail "Tallowby.xml lost its entries"
grep -q "UTF-8 to UTF-16" "$prefs/Tallowby.his" || fail "the history lost its conversion"
week=$(date +%V | sed 's/^0//')
cmp "$prefs/Wobbin.prf" <(printf '\r\r%s\ryes' "$week") || { od -c "$prefs/Wobbin.prf"; fail "Wobbin.prf is wrong"; }
echo "1 passed, 0 failed"
