#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

class CListModel;
class QIODevice;

// What leaves the program from the list: each cell's kept value (CListModel::CellValue),
// not the text the list shows: texts whole, numbers with all their digits.
//
// RowsAsTabText: the rows given (in that order), one line a row ending in "\n", cells
// separated by tabs; with `headers`, a first line of the column headings. A tab, carriage
// return or line feed inside a cell becomes a blank, so that a line stays a row. NULL is
// an empty cell.
QByteArray RowsAsTabText(const CListModel& model, const QList<int>& rows, bool headers);

enum class ExportFormat {
    // RFC 4180: a header line of the column headings, then one record a row, fields
    // separated by commas, records ending in CR LF; a field that holds a comma, a double
    // quote, a CR or an LF is put in double quotes, its quotes doubled. NULL is an empty
    // field, an empty text "" (and a lone NULL, for an empty line would be no record).
    Csv,
    // A header line, then one line a row ending in LF, fields separated by tabs; a tab, CR,
    // LF or backslash inside a value is written \t, \r, \n or \\, and NULL is \N.
    Tsv,
    // One JSON object a row, its members named by the headings in column order; NULL is
    // null, numbers are numbers, a BIT is true or false, everything else a string.
    JsonLines,
};

// Writes every row of the model in `format`. `progress(rowsWritten)` is called between
// blocks of rows; it returns false to stop. Returns false when a write failed or progress
// stopped it.
bool WriteRows(const CListModel& model, QIODevice& out, ExportFormat format,
               const std::function<bool(int)>& progress = {});
inline bool WriteCsv(const CListModel& model, QIODevice& out, const std::function<bool(int)>& progress = {})
{
    return WriteRows(model, out, ExportFormat::Csv, progress);
}
