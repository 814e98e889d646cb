#!/usr/bin/env bash
# End to end, keys as a user presses them on a virtual X screen: in the settings window, Return in the open
# "To" list chooses a row and leaves the window open (nothing is converted yet), Escape in the list closes
# the list only, and Return with no list open is OK, which converts with the row chosen. Every wait is bounded.
# Usage: settings_keys_e2e.sh <tallowby executable>
set -euo pipefail
exe=$(readlink -f "$1")
. "$(dirname "$0")/support.sh"

# The settings window starts from UTF-8 to UTF-8; the batch window replaces originals.
printf '%s\r' "UTF-8 to UTF-8" > "$prefs/Tallowby.his"
doc="$HOME/docs/note.txt"
printf 'caf\xc3\xa9\n' > "$doc"
originals="$HOME/docs/Tallowby_Originals"

start_program note.txt
wait_for 20 has_window "Conversion Settings" || fail "the settings window did not show"
settings=$(window "Conversion Settings")
home=$(window "^Tallowby$")
xdotool windowraise "$settings"
xdotool windowfocus --sync "$settings" 2>/dev/null || true
sleep 0.5
still_there() {
  sleep 1
  has_window "Conversion Settings" || fail "$1 closed the settings window"
  [ ! -e "$originals" ] || fail "$1 converted the file"
}

# The "To" list, opened with the mouse (its middle is 425, 380 in the window); Down stands on UTF-16.
xdotool mousemove --window "$settings" 425 380 click 1
sleep 0.5
[ -n "${TALLOWBY_E2E_SCREENSHOT:-}" ] && import -window root "$TALLOWBY_E2E_SCREENSHOT-open-list.png"
xdotool key Down
xdotool key Return
still_there "Return in the open list"

# Opened again with the keyboard (the list keeps the focus); Down stands on UTF-16-LE, Escape closes the
# list without choosing it.
xdotool key alt+Down
sleep 0.5
xdotool key Down
xdotool key Escape
still_there "Escape in the open list"
[ -n "${TALLOWBY_E2E_SCREENSHOT:-}" ] && import -window root "$TALLOWBY_E2E_SCREENSHOT-after-escape.png"

# No list open: Return is OK, and the file becomes UTF-16 (big-endian), the row Return chose.
xdotool key Return
wait_for 20 test -f "$originals/note.txt" || fail "Return with no list open did not convert"
wait_for 20 has_box || fail "no summary after the conversion"
press "$(box)" Return
wait_for 10 no_box || fail "the summary box stayed"
has_window "Conversion Settings" && fail "the settings window stayed open after OK"
cmp "$doc" <(printf '\x00c\x00a\x00f\x00\xe9\x00\n') || { od -An -tx1 "$doc"; fail "not converted to UTF-16"; }

quit_program "$home"
echo "1 passed, 0 failed"
