#!/usr/bin/env bash
# End to end, with the real program on a virtual X screen: a text file opened with Tallowby is converted
# through the settings window into UTF-16 (big-endian) in place, its original kept in Tallowby_Originals; the home
# window is drawn; quitting writes Tallowby.xml, Tallowby.his and Wobbin.prf. Every wait is bounded.
# Usage: home_e2e.sh <tallowby executable>
set -euo pipefail
exe=$(readlink -f "$1")
. "$(dirname "$0")/support.sh"

# The batch window replaces originals; the history's last conversion is the one the settings window starts from.
printf '%s\r' "UTF-8 to UTF-16" > "$prefs/Tallowby.his"
xml_inode=$(stat -c %i "$prefs/Tallowby.xml")
doc="$HOME/docs/note.txt"
printf 'caf\xc3\xa9 \xe2\x82\xac\n' > "$doc"

start_program note.txt

wait_for 20 has_window "^Tallowby$" || fail "the home window did not show"
home=$(window "^Tallowby$")
wait_for 20 has_window "Conversion Settings" || fail "the settings window did not show"
press "$(window "Conversion Settings")" Return

originals="$HOME/docs/Tallowby_Originals"
wait_for 20 test -f "$originals/note.txt" || fail "the original did not move into Tallowby_Originals"
# The run ends with its summary in a box; answer it.
wait_for 20 has_box || fail "no summary after the conversion"
press "$(box)" Return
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

quit_program "$home"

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
