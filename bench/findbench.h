#pragma once

class CListCtrl;
class CMessageRecorder;
class COrrelinDoc;

// Seconds of Find through every item of `list` in its text column, down from the top for
// a text no cell holds: the median of `times` searches. Ends the benchmark when Find did
// not go through the whole list.
double FindSeconds(COrrelinDoc* doc, CListCtrl* list, CMessageRecorder& recorder, int times);
