#pragma once

#include <optional>

// The keyboard's lock lights, where the platform tells them: read from XKB on X11;
// unknown elsewhere (Wayland, offscreen).
struct LockState {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

std::optional<LockState> QueryLockState();
