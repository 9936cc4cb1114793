#pragma once

#include <sql.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCellCodec;
class CListCtrl;
class CListModel;

// One result of a statement, kept apart from the list: its column headings and every
// cell's text, one buffer for all, or the rows it affected when it has no columns.
class ResultCopy final {
public:
    enum class Outcome { Rows, Affected, Failed };

    ResultCopy() = default;
    ~ResultCopy() = default;
    ResultCopy(ResultCopy&&) noexcept = default;
    ResultCopy& operator=(ResultCopy&&) noexcept = default;
    ResultCopy(const ResultCopy&) = delete;
    ResultCopy& operator=(const ResultCopy&) = delete;

    // The list's columns and rows as they are stored.
    static ResultCopy OfList(const CListModel& list);

    Outcome GetOutcome() const { return m_outcome; }
    void SetAffected(SQLLEN count)
    {
        m_outcome = Outcome::Affected;
        m_nAffected = count;
    }
    void SetFailed() { m_outcome = Outcome::Failed; }
    SQLLEN Affected() const { return m_nAffected; }

    // A column, its cells stored as `codec` keeps them (nullptr: the text shown).
    void AddHeading(const QString& heading, const CCellCodec* codec = nullptr)
    {
        m_headings << heading;
        m_codecs.push_back(codec);
    }
    const QStringList& Headings() const { return m_headings; }
    int Columns() const { return static_cast<int>(m_headings.size()); }
    int Rows() const { return m_nRows; }

    // Cells go in row by row, left to right: room for `bytes` at the end, then its length.
    char* CellSpace(size_t bytes);
    void EndCell(size_t bytes);
    void EndRow() { ++m_nRows; }
    std::string_view Cell(int row, int column) const;

    // Empties the list and fills it with this result's columns (each `width` pixels wide)
    // and rows.
    void FillList(CListCtrl& list, int width) const;

private:
    Outcome m_outcome = Outcome::Rows;
    SQLLEN m_nAffected = -1;
    QStringList m_headings;
    std::vector<const CCellCodec*> m_codecs;
    std::string m_text;
    std::vector<uint64_t> m_ends;  // end of each cell in m_text
    size_t m_nOpen = 0;            // where the open cell starts
    int m_nRows = 0;
};
