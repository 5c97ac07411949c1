# Driving the real program on an X display as a person would: a private Xvfb,
# windows found by title, clicks relative to a window, the file chooser's name
# field, window-manager close, screenshots. Sourced by the GUI end-to-end
# scripts and by the demo; every wait here gives up after a bounded time.
#
# The caller sets XS_CLOSER to the built vt_wm_close helper and calls
# xs_cleanup with the exit status on exit; XS_WHO, when set, names it in
# failure messages; XS_APP_LOG, when set, receives the program's output.

XS_XVFB_PID=""
XS_APP_PID=""

xs_die() {
  echo "${XS_WHO:-FAIL}: $*" >&2
  exit 1
}

# Now in milliseconds, for deadlines.
xs_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A display of our own; -displayfd picks a free number with no race (the
# server takes the first number whose abstract socket it can bind).
# -noreset: by default the server resets when its last client disconnects,
# and the reset drops every connection still in its handshake. The window
# polls here connect and disconnect every few milliseconds while the program
# starts, so without it the program now and then fails with "Can't open
# display" (more often the busier the machine).
xs_start_display() {
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>"$fdfile" >/dev/null 2>&1 &
  XS_XVFB_PID=$!
  local deadline=$(($(xs_now_ms) + 10000))
  while [ ! -s "$fdfile" ]; do
    kill -0 "$XS_XVFB_PID" 2>/dev/null || xs_die "Xvfb did not start"
    [ "$(xs_now_ms)" -lt "$deadline" ] || xs_die "Xvfb gave no display number within 10 s"
    sleep 0.02
  done
  export DISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
}

# Starts COMMAND... in the background, bounded by SECONDS; its pid in XS_APP_PID.
xs_start_app() {
  local seconds=$1
  shift
  if [ -n "${XS_APP_LOG:-}" ]; then
    timeout "$seconds" "$@" </dev/null >"$XS_APP_LOG" 2>&1 &
  else
    timeout "$seconds" "$@" </dev/null &
  fi
  XS_APP_PID=$!
}

# The app's exit status, waiting at most SECONDS for it to end.
xs_wait_app_exit() {
  local seconds=$1 deadline
  deadline=$(($(xs_now_ms) + seconds * 1000))
  while kill -0 "$XS_APP_PID" 2>/dev/null; do
    [ "$(xs_now_ms)" -lt "$deadline" ] || xs_die "the program did not end within $seconds s"
    sleep 0.05
  done
  local status=0
  wait "$XS_APP_PID" || status=$?
  XS_APP_PID=""
  return "$status"
}

xs_app_running() { [ -n "$XS_APP_PID" ] && kill -0 "$XS_APP_PID" 2>/dev/null; }

# Runs from an EXIT trap, also under errexit: nothing in it may stop it early.
# After a failure it tells how the program had ended, if it had.
xs_cleanup() {
  local failed=${1:-0} status=0
  if [ -n "$XS_APP_PID" ]; then
    if kill -0 "$XS_APP_PID" 2>/dev/null; then
      kill -TERM "$XS_APP_PID" 2>/dev/null || true
      wait "$XS_APP_PID" 2>/dev/null || true
    elif [ "$failed" -ne 0 ]; then
      wait "$XS_APP_PID" 2>/dev/null || status=$?
      echo "${XS_WHO:-FAIL}: the program had ended with status $status" >&2
    fi
  fi
  if [ "$failed" -ne 0 ] && [ -s "${XS_APP_LOG:-}" ]; then
    echo "--- the program's output:" >&2
    tail -n 20 "$XS_APP_LOG" >&2
  fi
  if [ -n "$XS_XVFB_PID" ]; then
    kill -TERM "$XS_XVFB_PID" 2>/dev/null || true
    wait "$XS_XVFB_PID" 2>/dev/null || true
  fi
  XS_APP_PID=""
  XS_XVFB_PID=""
}

# The set-up of a GUI end-to-end script, given its BUILD_DIR argument: build
# (absolute), shots (the build's screenshots folder), work (a scratch folder
# removed at exit, after xs_cleanup) with home/ and files/ in it, HOME and
# TMPDIR there, the program's output in $work/app.log, and the working
# directory $work/home.
xs_script_setup() {
  build=$(cd "${1:?usage: $(basename "$0") BUILD_DIR}" && pwd)
  XS_CLOSER="$build/tests/vt_wm_close"
  shots="$build/screenshots"
  mkdir -p "$shots"
  work=$(mktemp -d)
  trap 'xs_cleanup $?; rm -rf "$work"' EXIT
  mkdir "$work/home" "$work/files"
  export HOME="$work/home" TMPDIR="$work"
  XS_APP_LOG="$work/app.log"
  cd "$work/home"
}

# Prints the id of the visible window titled TITLE (a progress window may add
# its rate and time left after " — "), waiting at most
# SECONDS (default 10) for it.
xs_wait_window() {
  local title=$1 seconds=${2:-10} id deadline
  deadline=$(($(xs_now_ms) + seconds * 1000))
  while :; do
    id=$(xdotool search --onlyvisible --name "^${title}( [^ ]+ [0-9].*)?\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    xs_app_running || xs_die "the program ended while waiting for '$title'"
    [ "$(xs_now_ms)" -lt "$deadline" ] || xs_die "no window '$title' within $seconds s"
    sleep 0.02
  done
}

# Waits at most SECONDS (default 10) until no visible window is titled TITLE.
xs_wait_gone() {
  local title=$1 seconds=${2:-10} deadline
  deadline=$(($(xs_now_ms) + seconds * 1000))
  while xdotool search --onlyvisible --name "^${title}( [^ ]+ [0-9].*)?\$" >/dev/null 2>&1; do
    [ "$(xs_now_ms)" -lt "$deadline" ] || xs_die "window '$title' still shown after $seconds s"
    sleep 0.02
  done
}

xs_visible_count() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }

# A pop-up menu has no title: waits at most 5 s until more windows than
# BEFORE are visible (the menu opened), or (with "closed") no more than
# BEFORE (it closed). WHAT names the menu in the failure.
xs_wait_menu() {
  local before=$1 what=$2 state=${3:-opened} deadline
  deadline=$(($(xs_now_ms) + 5000))
  while :; do
    if [ "$state" = opened ]; then
      [ "$(xs_visible_count)" -gt "$before" ] && return 0
    else
      [ "$(xs_visible_count)" -le "$before" ] && return 0
    fi
    [ "$(xs_now_ms)" -lt "$deadline" ] || xs_die "$what did not $state"
    sleep 0.02
  done
}

# A click at X,Y inside window WIN (works with no window manager).
xs_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Opens the choice at X,Y of WIN, moves KEY (Up or Down) COUNT entries from
# the current one and picks that entry.
xs_pick_choice() {
  local win=$1 x=$2 y=$3 key=$4 count=$5 before
  before=$(xs_visible_count)
  xs_click "$win" "$x" "$y"
  xs_wait_menu "$before" "the choice's menu"
  local i
  for ((i = 0; i < count; i++)); do xdotool key "$key"; done
  xdotool key Return
  xs_wait_menu "$before" "the choice's menu" closed
}

# Types the absolute PATH into file chooser WIN as a person does: a click into
# the name field, everything in it selected, the path typed over it key by
# key, then Return.
xs_choose_file() {
  local win=$1 path=$2
  case "$path" in /*) ;; *) xs_die "xs_choose_file needs an absolute path, got '$path'" ;; esac
  sleep 0.3  # the chooser focuses its name field only after it is drawn
  xs_click "$win" 300 322  # the Filename field
  xdotool key ctrl+a
  xdotool type --delay 5 "$path"
  xdotool key Return
}

xs_shot() { import -window "$1" "$2" || xs_die "no screenshot of window $1"; }

# The screen where window WIN lies, into SHOT: with a pop-up menu over it,
# which a shot of the window alone leaves black.
xs_shot_screen_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")" || xs_die "no geometry of window $1"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2" ||
    xs_die "no screenshot of the screen at window $1"
}

# Rows of the screenshot PNG in the log's text area (inside the frame and
# the scrollbars) that hold dark pixels: grows with every line the log shows.
xs_log_text_rows() {
  convert "$1" -crop 262x395+11+10 +repage -colorspace gray -negate -threshold 50% \
    -scale 1x395! -depth 8 txt:- | grep -v '^#' | grep -vc '#000000'
}

# Waits at most SECONDS until main window WIN's log shows more than MIN text
# rows and stays the same over two looks; its last screenshot is left in
# SHOT, its row count printed.
xs_wait_log() {
  local win=$1 min=$2 seconds=$3 shot=$4 rows previous=-1 deadline
  deadline=$(($(xs_now_ms) + seconds * 1000))
  while :; do
    sleep 0.2
    xs_shot "$win" "$shot"
    rows=$(xs_log_text_rows "$shot")
    if [ "$rows" -gt "$min" ] && [ "$rows" -eq "$previous" ]; then
      echo "$rows"
      return 0
    fi
    previous=$rows
    [ "$(xs_now_ms)" -lt "$deadline" ] ||
      xs_die "the log shows $rows text rows after $seconds s, expected more than $min"
  done
}

# Closes window WIN as a window manager does (WM_DELETE_WINDOW).
xs_close() { "$XS_CLOSER" "$1" || xs_die "could not ask window $1 to close"; }
