/*
 * Turns rows of a list model into text: one tab-separated block in memory, or CSV, TSV or JSON
 * Lines written to a device. Small appenders add one field each to the end of a shared string, and
 * the two public functions walk the rows and columns and pick the appender. WriteRows hands the
 * string to the device and empties it at about a megabyte, so memory does not grow with the row
 * count. A cell's text may lie in the scratch array that the next CellValue call reuses, so each
 * value is appended before another is fetched.
 */
#include "framework/controls/listexport.h"

#include "framework/controls/listmodel.h"

#include <QIODevice>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Type = CCellCodec::Type;

// Progress is told at multiples of this count even when short rows have not yet filled the buffer.
constexpr int kRowsPerBlock = 16384;
// 1 MiB, tested after each whole row, so a write may exceed it by part of a row.
constexpr size_t kWriteSize = size_t(1) << 20;

void AppendTabCell(std::string& out, std::string_view cell)
{
    // Only the bytes added here are scanned: tabs and line feeds already in the string separate
    // cells and rows and must stay.
    const size_t at = out.size();
    out.append(cell);
    for (size_t i = at; i < out.size(); ++i) {
        char& c = out[i];
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
}

bool NeedsQuotes(std::string_view cell)
{
    for (const char c : cell) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

// Copies the cell in pieces that each end at a quote and adds a second quote after each, so a"b
// becomes "a""b".
void AppendQuoted(std::string& out, std::string_view cell)
{
    out.push_back('"');
    size_t from = 0;
    for (size_t quote = cell.find('"'); quote != std::string_view::npos; quote = cell.find('"', quote + 1)) {
        out.append(cell.substr(from, quote + 1 - from));
        out.push_back('"');
        from = quote + 1;
    }
    out.append(cell.substr(from));
    out.push_back('"');
}

void AppendCsvField(std::string& out, const CCellCodec::Value& value)
{
    if (value.type == Type::Null)
        return;
    // An empty text is quoted: it is not NULL.
    if ((value.type == Type::Text && value.text.empty()) || NeedsQuotes(value.text))
        AppendQuoted(out, value.text);
    else
        out.append(value.text);
}

void AppendTsvField(std::string& out, const CCellCodec::Value& value)
{
    if (value.type == Type::Null) {
        out.append("\\N");
        return;
    }
    for (const char c : value.text) {
        switch (c) {
        case '\t': out.append("\\t"); break;
        case '\r': out.append("\\r"); break;
        case '\n': out.append("\\n"); break;
        // Doubling the backslash keeps a text that reads \N, written \\N, apart from NULL.
        case '\\': out.append("\\\\"); break;
        default: out.push_back(c); break;
        }
    }
}

void AppendJsonString(std::string& out, std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        // Where char is signed, bytes of a multibyte UTF-8 character are negative and would pass
        // the test below 0x20; as unsigned they are copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view t)
{
    // The position is shared with the lambda, which moves it past a run of digits and returns the
    // run's length.
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-')
        ++i;
    const size_t start = i;
    const size_t whole = digits();
    // "0" has one digit and passes, "007" has three with a leading zero and fails, ".5" has none
    // and fails.
    if (whole == 0 || (whole > 1 && t[start] == '0'))
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over, as in "12abc", makes it no number.
    return i == t.size();
}

void AppendJsonValue(std::string& out, const CCellCodec::Value& value)
{
    switch (value.type) {
    case Type::Null:
        out.append("null");
        return;
    case Type::Bool:
        // Any text but "0" counts as true.
        out.append(value.text == "0" ? "false" : "true");
        return;
    case Type::Number:
        // A number JSON cannot write (NaN, infinity, ".5") keeps its text as a string.
        if (IsJsonNumber(value.text)) {
            out.append(value.text);
            return;
        }
        AppendJsonString(out, value.text);
        return;
    case Type::Text:
        AppendJsonString(out, value.text);
        return;
    }
}

bool WriteAll(QIODevice& out, const std::string& bytes)
{
    // A file that takes only part of a write (the disk fills up in the middle of it) says
    // why only when asked for the rest.
    const char* data = bytes.data();
    qint64 left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 written = out.write(data, left);
        // Zero counts as failure too, or the loop would never end. An empty buffer succeeds
        // without a write.
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

std::string HeadingOf(const CListModel& model, int column)
{
    return model.ColumnHeading(column).toStdString();
}

}  // namespace

// A row listed twice is written twice, and an empty list gives only the heading line, if asked
// for.
QByteArray RowsAsTabText(const CListModel& model, const QList<int>& rows, bool headers)
{
    const int columns = model.ColumnCountAll();
    char scratch[CCellCodec::kScratchSize];
    std::string out;
    if (headers) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.push_back('\t');
            AppendTabCell(out, HeadingOf(model, c));
        }
        out.push_back('\n');
    }
    for (const int row : rows) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.push_back('\t');
            AppendTabCell(out, model.CellValue(row, c, scratch).text);
        }
        out.push_back('\n');
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

bool WriteRows(const CListModel& model, QIODevice& out, ExportFormat format, const std::function<bool(int)>& progress)
{
    // Both counts are taken once, so rows added while progress runs are not written.
    const int columns = model.ColumnCountAll();
    const int rows = model.RowCountAll();
    char scratch[CCellCodec::kScratchSize];
    std::string buffer;
    // The extra 4096 bytes let a usual last row cross the write threshold without a reallocation;
    // a longer one makes the string grow.
    buffer.reserve(kWriteSize + 4096);
    std::vector<std::string> names;  // JSON member names, quoted, with their colon
    if (format == ExportFormat::JsonLines) {
        // The names are the same for every row, so they are escaped once here.
        for (int c = 0; c < columns; ++c) {
            std::string name;
            AppendJsonString(name, HeadingOf(model, c));
            name.push_back(':');
            names.push_back(std::move(name));
        }
    } else {
        const char separator = format == ExportFormat::Csv ? ',' : '\t';
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                buffer.push_back(separator);
            const std::string text = HeadingOf(model, c);
            // Typed as text, so an empty heading is written "" in CSV rather than as NULL.
            const CCellCodec::Value heading{Type::Text, text};
            if (format == ExportFormat::Csv)
                AppendCsvField(buffer, heading);
            else
                AppendTsvField(buffer, heading);
        }
        buffer.append(format == ExportFormat::Csv ? "\r\n" : "\n");
    }
    // The last count reported. When a full buffer and a block end fall on the same row, the second
    // call finds the count already told and simply goes on.
    int told = 0;
    const auto tell = [&](int done) {
        if (!progress || done <= told)
            return true;
        told = done;
        return progress(done);
    };
    for (int row = 0; row < rows; ++row) {
        switch (format) {
        case ExportFormat::Csv: {
            // The buffer may still hold earlier rows, so an empty record is recognised by its
            // start and not by an empty buffer.
            const size_t recordStart = buffer.size();
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    buffer.push_back(',');
                AppendCsvField(buffer, model.CellValue(row, c, scratch));
            }
            // An empty line would read as no record at all: a lone NULL is written "" too.
            if (columns == 1 && buffer.size() == recordStart)
                buffer.append("\"\"");
            buffer.append("\r\n");
        }
            break;
        case ExportFormat::Tsv:
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    buffer.push_back('\t');
                AppendTsvField(buffer, model.CellValue(row, c, scratch));
            }
            buffer.push_back('\n');
            break;
        case ExportFormat::JsonLines:
            buffer.push_back('{');
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    buffer.push_back(',');
                buffer.append(names[static_cast<size_t>(c)]);
                AppendJsonValue(buffer, model.CellValue(row, c, scratch));
            }
            buffer.append("}\n");
            break;
        }
        if (buffer.size() >= kWriteSize) {
            if (!WriteAll(out, buffer))
                return false;
            buffer.clear();
            // A few rows of long texts take as long as many short ones.
            if (!tell(row + 1))
                return false;
        }
        // The count is of rows formatted: those since the last write are still in the buffer, and
        // stopping here leaves them out of the device.
        if ((row + 1) % kRowsPerBlock == 0 && !tell(row + 1))
            return false;
    }
    // Writes what is below the threshold, or the header alone when there are no rows. Progress is
    // not told of this tail: 20000 short rows may report only 16384.
    return WriteAll(out, buffer);
}
