#pragma once

#include "framework/afx.h"

// The automation server's lock on the application: while any lock is held (an
// automation object such as the document exists), the application must not end.
void AfxOleLockApp();
void AfxOleUnlockApp();
// The number of locks held now.
int AfxOleLockCount();
// TRUE when no lock is held.
BOOL AfxOleCanExitApp();
