#pragma once

class CListCtrl;

// Resident bytes of the process, after handing free heap memory back.
long long ResidentBytes();

// Bytes of cell text that `list` holds.
long long TextBytes(const CListCtrl* list);
