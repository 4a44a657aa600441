# What the CI scripts need of a desktop, sourced by them (bash): a virtual X
# display, and finding and closing a message box on it.

XVFB_PID=

# Runs the command every tenth of a second until it succeeds, at most $1 times.
await() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Starts Xvfb on a free display, with its log and display number in the
# folder $1; exports DISPLAY. stop_virtual_display ends it.
start_virtual_display() {
  local folder=$1
  exec 3>"$folder/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$folder/xvfb.log" 2>&1 &
  XVFB_PID=$!
  exec 3>&-
  await 100 test -s "$folder/display"
  export DISPLAY=:$(cat "$folder/display")
}

stop_virtual_display() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=
}

# Sets $window to a message box of ours on the screen, by its caption; false
# when none is shown.
box_window() {
  window=$(xdotool search --onlyvisible --name '^提示$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
no_box_window() { ! box_window; }

focus_box() {
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null
}

# Presses Enter, the box's OK, in the window $window, once it takes the focus.
press_ok() {
  await 50 focus_box
  xdotool key --clearmodifiers Return
}
