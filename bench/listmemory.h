#pragma once

class CListCtrl;

// Resident bytes of the process, as it is: what the program has not handed back counts.
long long ResidentBytes();

// Bytes of cell text that `list` holds.
long long TextBytes(const CListCtrl* list);

// Resident bytes of this process's mappings of files in the list's cache folder.
long long CacheFileResidentBytes();
