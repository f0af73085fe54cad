#!/usr/bin/env bash
# run_on_x.sh COMMAND...: runs COMMAND on an X display. With DISPLAY set it
# uses that display; otherwise it starts a private Xvfb (from the Debian
# package xvfb, which ./scripts/test installs) and stops it afterwards.
# With DATRELLE_E2E_WM=1 a window manager (openbox) frames the windows, and
# DATRELLE_PANEL_RESERVE=N keeps N pixels at the screen's bottom for a
# desktop panel, as a panel's strut does: the screen's available area is
# then that much shorter.
# The server picks a free display number itself (-displayfd), so two runs
# at the same time never meet.
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v Xvfb >/dev/null; then
    echo "run_on_x.sh: no DISPLAY and no Xvfb (install the package xvfb)" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A screen like a large laptop panel: at scale 2 it still holds the main
# window and the preview side by side.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${DATRELLE_XVFB_SCREEN:-2560x1600x24}" -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=
read -r display <"$work/display" || true
if [ -z "$display" ]; then
    echo "run_on_x.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"
if [ "${DATRELLE_E2E_WM:-0}" = 1 ]; then
    if ! command -v openbox >/dev/null || ! command -v xprop >/dev/null; then
        echo "run_on_x.sh: DATRELLE_E2E_WM=1 needs openbox and xprop (packages openbox, x11-utils)" >&2
        exit 1
    fi
    cat >"$work/rc.xml" <<RC
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>${DATRELLE_PANEL_RESERVE:-0}</bottom><left>0</left><right>0</right></margins>
</openbox_config>
RC
    openbox --config-file "$work/rc.xml" 2>"$work/wm.log" &
    wm_pid=$!
    # Ready once it has named itself on the root window.
    for _ in $(seq 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            break
        fi
        sleep 0.1
    done
fi
# Not exec: the trap must stop the server when the command ends.
set +e
"$@"
status=$?
exit $status
