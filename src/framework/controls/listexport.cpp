#include "framework/controls/listexport.h"

#include "framework/controls/listmodel.h"

#include <QIODevice>

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kRowsPerBlock = 16384;
constexpr size_t kWriteSize = size_t(1) << 20;

void AppendTabCell(std::string& out, std::string_view cell)
{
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

void AppendCsvField(std::string& out, std::string_view cell)
{
    if (!NeedsQuotes(cell)) {
        out.append(cell);
        return;
    }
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

bool WriteAll(QIODevice& out, const std::string& bytes)
{
    // A file that takes only part of a write (the disk fills up in the middle of it) says
    // why only when asked for the rest.
    const char* data = bytes.data();
    qint64 left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 written = out.write(data, left);
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

QByteArray RowsAsTabText(const CListModel& model, const QList<int>& rows, bool headers)
{
    const int columns = model.ColumnCountAll();
    std::string out;
    if (headers) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.push_back('\t');
            const QByteArray heading = model.ColumnHeading(c).toUtf8();
            AppendTabCell(out, std::string_view(heading.constData(), size_t(heading.size())));
        }
        out.push_back('\n');
    }
    for (const int row : rows) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.push_back('\t');
            AppendTabCell(out, model.CellUtf8(row, c));
        }
        out.push_back('\n');
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

bool WriteCsv(const CListModel& model, QIODevice& out, const std::function<bool(int)>& progress)
{
    const int columns = model.ColumnCountAll();
    const int rows = model.RowCountAll();
    std::string buffer;
    buffer.reserve(kWriteSize + 4096);
    // A lone empty field is quoted: an empty line would read as no record at all.
    const auto endRecord = [&buffer, columns](size_t recordStart) {
        if (columns == 1 && buffer.size() == recordStart)
            buffer.append("\"\"");
        buffer.append("\r\n");
    };
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            buffer.push_back(',');
        const QByteArray heading = model.ColumnHeading(c).toUtf8();
        AppendCsvField(buffer, std::string_view(heading.constData(), size_t(heading.size())));
    }
    endRecord(0);
    for (int row = 0; row < rows; ++row) {
        const size_t recordStart = buffer.size();
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                buffer.push_back(',');
            AppendCsvField(buffer, model.CellUtf8(row, c));
        }
        endRecord(recordStart);
        if (buffer.size() >= kWriteSize) {
            if (!WriteAll(out, buffer))
                return false;
            buffer.clear();
        }
        if (progress && (row + 1) % kRowsPerBlock == 0 && !progress(row + 1))
            return false;
    }
    return WriteAll(out, buffer);
}
