#!/usr/bin/env bash
# End to end, with the real program on a virtual X screen: a link at the place a batch run writes to is never
# written through or moved into. With side folders, Tallowby_UTF-16/note.txt linked to a file outside the tree
# is replaced by the converted file and the outside file keeps its bytes. With "Move Originals",
# Tallowby_Originals linked to a folder outside is a failure shown in the Feedback window: nothing is moved or
# converted, and no summary says all went well. A folder swapped for a link to a folder outside while the
# settings window is up is a failure shown in the Feedback window, and nothing outside changes. A private file's
# converted copy is as private as it, and stays its owner's when root converts it. Every wait is bounded.
# Usage: links_e2e.sh <tallowby executable>
set -euo pipefail
exe=$(readlink -f "$1")
. "$(dirname "$0")/support.sh"

original="$work/original"
printf 'caf\xc3\xa9 \xe2\x82\xac\n' > "$original"
converted="$work/converted"
printf '\x00c\x00a\x00f\x00\xe9\x00 \x20\xac\x00\n' > "$converted"

# run_to_end <placement row> <file> [command]: the program converts the file, with the history's last
# conversion, as the batch window's placement row says (0 "Move Originals", 1 side folders), and shows how the
# run went. The command runs while the settings window is up, after the file was listed.
run_to_end() {
  printf '<ProductSite>\n<![CDATA[https://127.0.0.1:9/]]>\n</ProductSite>\n' > "$prefs/Tallowby.xml"
  printf '<winfiles_move>\n<![CDATA[%s]]>\n</winfiles_move>\n' "$1" >> "$prefs/Tallowby.xml"
  printf '%s\r' "UTF-8 to UTF-16" > "$prefs/Tallowby.his"
  start_program "$2"
  wait_for 20 has_window "^Tallowby$" || fail "the home window did not show"
  home=$(window "^Tallowby$")
  wait_for 20 has_window "Conversion Settings" || fail "the settings window did not show"
  [ -z "${3:-}" ] || "$3"
  press "$(window "Conversion Settings")" Return
  wait_for 20 ended || fail "neither a summary nor the Feedback window after the conversion"
}
# The text field of a Feedback window's picture, left of the scroll bar, holds more than its plain white.
shows_text() {
  local convert_bin=/usr/bin/convert
  [ -x "$convert_bin" ] || convert_bin=convert
  local colours
  colours=$("$convert_bin" "$1" -gravity west -crop 80%x80%+4+0 +repage -format '%k' info:)
  [ "$colours" -gt 4 ] || fail "the Feedback window shows no text ($colours colours)"
}
has_feedback() { has_window "^Feedback$"; }
ended() { has_box || has_feedback; }
# A window's picture, brought to the top first (without a window manager every window sits at the corner).
shot() {
  xdotool windowraise "$1"
  sleep 0.5
  import -window "$1" "$2" || fail "no screenshot of $2"
}

# Side folders: the output entry is a link to a file outside the tree.
side="$HOME/docs/side"
mkdir -p "$side/Tallowby_UTF-16"
cp "$original" "$side/note.txt"
outside="$work/outside.txt"
printf 'outside the tree\n' > "$outside"
cp "$outside" "$work/outside.before"
ln -s "$outside" "$side/Tallowby_UTF-16/note.txt"

run_to_end 1 "$side/note.txt"
has_feedback && fail "the side-folder run reported a failure"
press "$(box)" Return
wait_for 10 no_box || fail "the summary box stayed"
cmp "$outside" "$work/outside.before" || fail "the file behind the link was written through"
out="$side/Tallowby_UTF-16/note.txt"
[ ! -L "$out" ] && [ -f "$out" ] || fail "the converted file is not a file of its own: $(ls -l "$out")"
cmp "$out" "$converted" || { od -An -tx1 "$out"; fail "the converted file's bytes differ"; }
cmp "$side/note.txt" "$original" || fail "the original changed"
quit_program "$home"

# Move Originals: Tallowby_Originals is a link to a folder outside the tree.
moved="$HOME/docs/moved"
mkdir -p "$moved" "$work/elsewhere"
cp "$original" "$moved/note.txt"
ln -s "$work/elsewhere" "$moved/Tallowby_Originals"

run_to_end 0 "$moved/note.txt"
has_box && fail "the run with a linked Tallowby_Originals said all went well"
feedback=$(window "^Feedback$")
shot "$feedback" "$work/feedback.png"
[ -n "${TALLOWBY_E2E_SCREENSHOT:-}" ] && import -window root "$TALLOWBY_E2E_SCREENSHOT"
shows_text "$work/feedback.png"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "something was moved out of the tree: $(ls -A "$work/elsewhere")"
[ -L "$moved/Tallowby_Originals" ] || fail "the link at Tallowby_Originals is gone"
cmp "$moved/note.txt" "$original" || fail "the original changed"
[ "$(ls -A "$moved" | tr '\n' ' ')" = "Tallowby_Originals note.txt " ] || fail "stray files: $(ls -A "$moved")"
quit_program "$home"

# Move Originals: the file's folder is swapped for a link to a folder outside after the file was listed.
swap="$HOME/docs/swap"
victim="$work/victim"
mkdir -p "$swap/d" "$victim"
cp "$original" "$swap/d/note.txt"
printf 'someone else\x27s\n' > "$victim/note.txt"
swap_folder() {
  mv "$swap/d" "$swap/d-real"
  ln -s "$victim" "$swap/d"
}
run_to_end 0 "$swap/d/note.txt" swap_folder
has_box && fail "the run on a swapped folder said all went well"
feedback=$(window "^Feedback$")
shot "$feedback" "$work/feedback-swap.png"
[ -n "${TALLOWBY_E2E_SWAP_SCREENSHOT:-}" ] && cp "$work/feedback-swap.png" "$TALLOWBY_E2E_SWAP_SCREENSHOT"
shows_text "$work/feedback-swap.png"
[ "$(ls -A "$victim")" = "note.txt" ] || fail "something was made outside the tree: $(ls -A "$victim")"
[ "$(cat "$victim/note.txt")" = "someone else's" ] || fail "the file outside the tree changed"
cmp "$swap/d-real/note.txt" "$original" || fail "the original changed"
quit_program "$home"

# Side folders: a private file (someone else's, when root converts it) gives a copy just as private.
private="$HOME/docs/private"
mkdir -p "$private"
cp "$original" "$private/note.txt"
chmod 0600 "$private/note.txt"
owner=$(stat -c %u:%g "$private/note.txt")
if [ "$(id -u)" -eq 0 ]; then
  chown 1234:1234 "$private/note.txt"
  owner=1234:1234
fi
run_to_end 1 "$private/note.txt"
has_feedback && fail "the private file's run reported a failure"
press "$(box)" Return
wait_for 10 no_box || fail "the summary box stayed"
copy="$private/Tallowby_UTF-16/note.txt"
cmp "$copy" "$converted" || fail "the private file's copy differs"
[ "$(stat -c %a "$copy")" = 600 ] || fail "the private file's copy is $(stat -c %a "$copy"), not 600"
[ "$(stat -c %u:%g "$copy")" = "$owner" ] || fail "the private file's copy is $(stat -c %u:%g "$copy")'s, not $owner's"
quit_program "$home"
echo "4 passed, 0 failed"
