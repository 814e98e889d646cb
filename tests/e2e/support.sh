# Shared by the end-to-end scripts (sourced): a work folder, a virtual X screen, the program's
# environment, and bounded waits for its windows. The script sets `exe` first; every wait is bounded.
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
# A visible window titled "Tallowby" other than the home window ($home): a message box. (Its title is not
# where xdotool's search looks, so each window's name is asked.)
box() {
  local w
  for w in $(xdotool search --onlyvisible --name ""); do
    [ "$w" != "${home:-}" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Tallowby" ] && { echo "$w"; return; }
  done
  return 0
}
has_box() { [ -n "$(box)" ]; }
no_box() { ! has_box; }
# Keys go to the focused window (the X server's test extension, which Qt takes like real keys).
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "$2"
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
prefs="$XDG_CONFIG_HOME/Tallowby"
mkdir -p "$HOME/docs" "$prefs"
# The version check runs, but against a closed port of this machine.
printf '<ProductSite>\n<![CDATA[https://127.0.0.1:9/]]>\n</ProductSite>\n' > "$prefs/Tallowby.xml"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# start_program <arguments...>: the program, started in ~/docs, its output in $work/app.log.
start_program() {
  (cd "$HOME/docs" && exec "$exe" "$@") >"$work/app.log" 2>&1 &
  app_pid=$!
}

# quit_program <window>: Ctrl+Q there; the program must end with status 0.
quit_program() {
  press "$1" ctrl+q
  wait_for 20 bash -c "! kill -0 $app_pid" || fail "the program did not quit"
  local rc=0
  wait "$app_pid" || rc=$?
  app_pid=""
  [ "$rc" -eq 0 ] || fail "the program ended with status $rc"
}
