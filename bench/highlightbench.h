#pragma once

// The query box's SQL colouring: the time to colour a 1 MB query, and a keystroke's time
// (key handled, text kept, box repainted) in a 350,000-character query, each against the
// same box without colouring. Medians of alternating runs. Returns false when a check of
// the kept text fails.
bool HighlightBench();
