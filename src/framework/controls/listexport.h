#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

class CListModel;
class QIODevice;

// Text made from the list's stored UTF-8 bytes, without a QString per cell.
//
// RowsAsTabText: the rows given (in that order), one line a row ending in "\n", cells
// separated by tabs; with `headers`, a first line of the column headings. A tab, carriage
// return or line feed inside a cell becomes a blank, so that a line stays a row.
QByteArray RowsAsTabText(const CListModel& model, const QList<int>& rows, bool headers);

// Writes every row of the model as CSV (RFC 4180): a header line of the column headings,
// then one record a row, fields separated by commas, records ending in CR LF; a field that
// holds a comma, a double quote, a CR or an LF is put in double quotes, its quotes doubled.
// The list keeps no NULL apart from an empty text: both are an empty field.
// `progress(rowsWritten)` is called between blocks of rows; it returns false to stop.
// Returns false when a write failed or progress stopped it.
bool WriteCsv(const CListModel& model, QIODevice& out, const std::function<bool(int)>& progress = {});
