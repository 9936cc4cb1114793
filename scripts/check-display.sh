#!/bin/bash
# `make run` starts a window: say so plainly, before building, when there is no display.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "make run needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "Run it from a desktop session (or with X forwarding, ssh -X); \`make test\` needs no display." >&2
    exit 1
fi
