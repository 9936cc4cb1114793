#pragma once

// The wait cursor with a counter: Begin shows it, the matching End takes it away;
// ending more than began is harmless.
void AfxBeginWaitCursor();
void AfxEndWaitCursor();
int AfxWaitCursorDepth();
