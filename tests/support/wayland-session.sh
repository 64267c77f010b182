#!/usr/bin/env bash
# Drives the headless Wayland session that with-wayland-session.sh started (run inside it):
#   wayland-session.sh open COMMAND...     starts a native Wayland client in the background (no
#                                          X display, Qt on its Wayland back-end); it ends with
#                                          the session
#   wayland-session.sh open-window TITLE [TEXT]
#                                          a native editor window holding TEXT, all selected
#                                          (so Ctrl+C copies it), once it has the focus
#   wayland-session.sh keys COMBO...       real key events to the focused window, a combination
#                                          at a time: ctrl+c, ctrl+alt+space, escape, a…z;
#                                          "pause" waits 300 ms
#   wayland-session.sh click X Y           a real left click at (X, Y) on the screen
#   wayland-session.sh screenshot FILE     the whole screen, Wayland and X windows, as a PNG
#                                          (sway and kwin; mutter offers it only through a
#                                          PipeWire screen cast: status 3 there)
#   wayland-session.sh focused TITLE       whether that window of open-window has the focus
# The windows, the clicks, the key events on kwin and mutter and kwin's screenshots need
# WAYLAND_SESSION_HELPER (the path of wayland-session-helper).
set -euo pipefail
: "${WAYLAND_COMPOSITOR:?run inside with-wayland-session.sh}"
command=${1:?usage: wayland-session.sh open|open-window|keys|click|screenshot|focused ...}
shift

helper() {
  "${WAYLAND_SESSION_HELPER:?the path of wayland-session-helper}" "$@"
}

# On mutter the helper that with-wayland-session.sh started serves every key event and click.
mutter_input() {
  printf '%s\n' "$*" >"$WAYLAND_SESSION_FOLDER/input"
  read -r status <"$WAYLAND_SESSION_FOLDER/input-done"
  return "$status"
}

case "$command" in
  open)
    env -u DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=wayland setsid "$@" >/dev/null 2>&1 </dev/null &
    echo $! >>"$WAYLAND_SESSION_FOLDER/started"
    ;;
  open-window)
    title=${1:?a title}
    focus="$WAYLAND_SESSION_FOLDER/focus-$title"
    env -u DISPLAY -u XAUTHORITY QT_QPA_PLATFORM=wayland setsid "${WAYLAND_SESSION_HELPER:?the path of wayland-session-helper}" window "$title" "${2:-}" >"$focus" 2>/dev/null </dev/null &
    echo $! >>"$WAYLAND_SESSION_FOLDER/started"
    # A busy machine may take many seconds to start a sanitized Qt program.
    for _ in $(seq 600); do
      [[ "$(tail -n1 "$focus")" == focused ]] && exit 0
      sleep 0.1
    done
    echo "wayland-session: the window \"$title\" did not get the focus" >&2
    exit 1
    ;;
  keys)
    if [[ "$WAYLAND_COMPOSITOR" == sway ]]; then
      # One wtype for all: each run brings a keymap of its own, and keys sent right after a
      # change of keymap get lost: the first waits a little. As the helper does on the other
      # compositors, each key is held 20 ms, 20 ms apart, and 60 ms pass between combinations,
      # as a person's fastest double Ctrl+C. -M/-m press and release a modifier, -P/-p a key,
      # -s waits.
      arguments=(-s 150)
      for combination in "$@"; do
        if [[ "$combination" == pause ]]; then
          arguments+=(-s 300)
          continue
        fi
        IFS=+ read -r -a keys <<<"$combination"
        for ((i = 0; i < ${#keys[@]} - 1; i++)); do
          [[ "${keys[i]}" == super ]] && keys[i]=logo
          arguments+=(-M "${keys[i]}" -s 20)
        done
        case "${keys[-1]}" in
          escape) key=Escape ;;
          return) key=Return ;;
          tab) key=Tab ;;
          backspace) key=BackSpace ;;
          *) key=${keys[-1]} ;;
        esac
        arguments+=(-P "$key" -s 20 -p "$key" -s 20)
        for ((i = ${#keys[@]} - 2; i >= 0; i--)); do
          arguments+=(-m "${keys[i]}" -s 20)
        done
        arguments+=(-s 60)
      done
      wtype "${arguments[@]}"
    elif [[ "$WAYLAND_COMPOSITOR" == mutter ]]; then
      mutter_input keys "$@"
    else
      helper keys "$@"
    fi
    ;;
  click)
    if [[ "$WAYLAND_COMPOSITOR" == mutter ]]; then
      mutter_input click "$@"
      exit
    fi
    # Returns once the click is over; on sway the helper's pointer stays a while after it.
    coproc CLICK { helper click "$@"; }
    read -r clicked <&"${CLICK[0]}" || true
    [[ "${clicked:-}" == clicked ]]
    ;;
  screenshot)
    file=${1:?a file}
    case "$WAYLAND_COMPOSITOR" in
      sway) grim "$file" ;;
      kwin) helper screenshot "$file" ;;
      mutter) echo "wayland-session: mutter gives screenshots only through a PipeWire screen cast" >&2; exit 3 ;;
    esac
    ;;
  focused)
    title=${1:?a title}
    if [[ "$WAYLAND_COMPOSITOR" == sway ]]; then
      # sway's tree, since Qt hears the focus leave when a virtual keyboard goes away.
      [[ "$(swaymsg -t get_tree -r | jq -r '.. | objects | select(.focused == true) | .name')" == "$title" ]]
    else
      # The windows of open-window say themselves whether they have the focus.
      [[ "$(tail -n1 "$WAYLAND_SESSION_FOLDER/focus-$title")" == focused ]]
    fi
    ;;
  *)
    echo "wayland-session: unknown command: $command" >&2
    exit 2
    ;;
esac
