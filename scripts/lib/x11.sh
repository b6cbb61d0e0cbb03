# shellcheck shell=bash disable=SC2034,SC2154  # it shares variables with the scripts that source it
# Driving the program's windows on an X display, shared by the scripts that
# do it (scripts/windows-*, scripts/screenshot*, scripts/with-window-manager,
# scripts/gates/70-windows-cross and the benchmarks under Wine), which source
# it.  xdotool finds and moves, ImageMagick's import takes pictures.

# Starts Xvfb (1280x1024, 24 bits) on a display number it picks itself,
# exports DISPLAY and sets xvfb_pid, which the caller kills at its end.
start_xvfb() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [[ -s $number_file ]] && break; sleep 0.05; done
  if [[ ! -s $number_file ]]; then
    rm -f "$number_file"
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=:$(head -n1 "$number_file")
  export DISPLAY
  rm -f "$number_file"
}

# The title patterns of the program's windows for its version (as in the
# build's generated/version.txt): main_title for the main and the result
# windows, box_title for its message boxes.
titles_of_version() {  # version
  local version=${1//./\\.}
  main_title="^nvr $version\$"
  box_title="^Numvora Ver $version\$"
}

# A picture of the whole screen, $out/NN-name.png, numbered in the order
# taken.
shot_count=0
shot() {  # name
  shot_count=$((shot_count + 1))
  import -window root "$out/$(printf %02d "$shot_count")-$1.png"
}

# The visible windows whose title matches the pattern, one id a line.
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }

# Waits until exactly count windows match the pattern; 1 if they do not
# within the seconds.
wait_for() {  # pattern count seconds
  local deadline=$((SECONDS + $3))
  while ((SECONDS < deadline)); do
    [[ $(windows_named "$1" | wc -l) -eq $2 ]] && return 0
    sleep 0.1
  done
  return 1
}

# The first visible window whose title matches none of the patterns (a
# dialog of the system's, say); nothing if there is none.
window_named_otherwise() {  # pattern...
  local id name pattern
  # A window may close between the search and its name, and head may close
  # the pipe early: neither is an error, the caller just looks again.
  xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    for pattern in "$@"; do [[ $name =~ $pattern ]] && continue 2; done
    echo "$id"
  done | head -1 || true
}

geometry() {  # window: prints X Y WIDTH HEIGHT
  local X Y WIDTH HEIGHT SCREEN WINDOW  # as xdotool --shell names them
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# The middle of the main window's check button, from its place in twips
# (15 a pixel at 96 dots per inch): prints X Y on the screen.
check_button_of() {  # main window
  local x y _
  read -r x y _ _ < <(geometry "$1")
  echo "$((x + (1860 + 1005 / 2) / 15)) $((y + (180 + 315 / 2) / 15))"
}

# A drag with the left button from the screen's top left corner to the
# point, in steps, as a hand moves: the drag source window waits there.
drag_from_corner_to() {  # x y
  local fraction
  xdotool mousemove 30 30 mousedown 1
  sleep 0.3
  for fraction in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((30 + ($1 - 30) * fraction / 8)) $((30 + ($2 - 30) * fraction / 8))
    sleep 0.15
  done
  xdotool mousemove $(($1 + 1)) "$2"
  sleep 0.5
  xdotool mouseup 1
}
