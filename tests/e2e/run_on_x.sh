#!/usr/bin/env bash
# run_on_x.sh COMMAND...: runs COMMAND on an X display. With DISPLAY set it
# uses that display; otherwise it starts a private Xvfb (from the Debian
# package xvfb, which ./scripts/test installs) and stops it afterwards.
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
cleanup() {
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
# Not exec: the trap must stop the server when the command ends.
set +e
"$@"
status=$?
exit $status
