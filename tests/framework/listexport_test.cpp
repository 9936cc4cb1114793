// The files written from the result list's storage: how each CSV field is written, the
// single-column records whose only field is empty, the progress that can stop it, and the
// kept values each format writes.

#include "framework/controls/listexport.h"
#include "framework/controls/listmodel.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

void Fill(CListModel& model, const QStringList& headings, const Rows& rows)
{
    for (const QString& heading : headings)
        model.InsertColumn(model.ColumnCountAll(), heading, 0);
    model.BeginAppend();
    for (const std::vector<std::string>& row : rows) {
        model.BeginRow(static_cast<int>(row.size()));
        for (const std::string& cell : row) {
            std::memcpy(model.CellSpace(cell.size()), cell.data(), cell.size());
            model.EndCell(cell.size());
        }
        model.EndRow();
    }
    model.EndAppend();
}

QByteArray Csv(const CListModel& model, bool* written = nullptr, const std::function<bool(int)>& progress = {})
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const bool ok = WriteCsv(model, out, progress);
    if (written != nullptr)
        *written = ok;
    return out.data();
}

struct FieldCase {
    const char* name;
    std::string cell;
    std::string field;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvFieldTest : public ::testing::TestWithParam<FieldCase> {};

}  // namespace

TEST_P(CsvFieldTest, IsWrittenAsItsReadersExpect)
{
    const FieldCase& c = GetParam();
    CListModel model;
    Fill(model, {QStringLiteral("a"), QStringLiteral("b")}, {{c.cell, "z"}});
    bool written = false;
    const QByteArray csv = Csv(model, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(csv.toStdString(), "a,b\r\n" + c.field + ",z\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    ListExport, CsvFieldTest,
    ::testing::Values(FieldCase{"Plain", "plain", "plain"},
                      // A list without codecs keeps texts only: an empty one is "", not NULL.
                      FieldCase{"EmptyTextBesideAnother", "", "\"\""},
                      FieldCase{"Comma", "a,b", "\"a,b\""},
                      FieldCase{"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"OnlyAQuote", "\"", "\"\"\"\""},
                      FieldCase{"LoneCr", "a\rb", "\"a\rb\""},
                      FieldCase{"OnlyACr", "\r", "\"\r\""},
                      FieldCase{"LoneLf", "a\nb", "\"a\nb\""},
                      FieldCase{"CrLf", "a\r\nb", "\"a\r\nb\""},
                      FieldCase{"TabAndBlanksStay", " tab\there ", " tab\there "},
                      FieldCase{"Utf8", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// An empty line would read as no record at all, so a lone empty field is written "". The
// file is written out in large pieces: the record right after each piece is one of them.
TEST(ListExportTest, EverySingleEmptyFieldIsQuotedAcrossTheWrites)
{
    constexpr int kRows = 800000;  // several pieces of the file
    CListModel model;
    Fill(model, {QStringLiteral("e")}, Rows(kRows, std::vector<std::string>{""}));
    bool written = false;
    const QByteArray csv = Csv(model, &written);
    EXPECT_TRUE(written);
    QByteArray expected("e\r\n");
    for (int i = 0; i < kRows; ++i)
        expected += "\"\"\r\n";
    ASSERT_EQ(csv.size(), expected.size());
    EXPECT_TRUE(csv == expected) << "first difference at byte "
                                 << std::mismatch(csv.begin(), csv.end(), expected.begin()).first - csv.begin();
}

TEST(ListExportTest, AnEmptyHeadingOfOneColumnIsQuotedToo)
{
    CListModel model;
    Fill(model, {QString()}, {{""}, {"x"}});
    EXPECT_EQ(Csv(model).toStdString(), "\"\"\r\n\"\"\r\nx\r\n");
}

TEST(ListExportTest, ProgressIsToldBetweenBlocksAndStopsTheExportOnlyWhenItSaysSo)
{
    constexpr int kRows = 40000;
    CListModel model;
    Rows rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back({std::to_string(i)});
    Fill(model, {QStringLiteral("n")}, rows);

    QList<int> told;
    bool written = false;
    const QByteArray all = Csv(model, &written, [&told](int done) {
        told += done;
        return true;
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(all.count("\r\n"), kRows + 1);
    EXPECT_TRUE(all.endsWith("\r\n39999\r\n"));
    ASSERT_GE(told.size(), 2);
    for (qsizetype i = 0; i < told.size(); ++i) {
        EXPECT_GT(told[i], i == 0 ? 0 : told[i - 1]);
        EXPECT_LE(told[i], kRows);
    }

    told.clear();
    const QByteArray stopped = Csv(model, &written, [&told](int done) {
        told += done;
        return false;
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(told.size(), 1);
    EXPECT_LT(stopped.count("\r\n"), kRows + 1);
}

namespace {

// Stored bytes that say what they are: "" NULL, "n..." a number, "b0"/"b1" a BIT, "t..." a
// text, and what the list shows is "<" and the rest.
class TaggedCodec final : public CCellCodec {
public:
    std::string_view Shown(std::string_view stored, char* scratch) const override
    {
        if (stored.empty())
            return {};
        scratch[0] = '<';
        std::memcpy(scratch + 1, stored.data() + 1, stored.size() - 1);
        return std::string_view(scratch, stored.size());
    }
    Value Kept(std::string_view stored, char*) const override
    {
        if (stored.empty())
            return {};
        const Type type = stored[0] == 'n' ? Type::Number : stored[0] == 'b' ? Type::Bool : Type::Text;
        return {type, stored.substr(1)};
    }
};

QByteArray Written(const CListModel& model, ExportFormat format)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteRows(model, out, format));
    return out.data();
}

}  // namespace

// Each format writes the kept values, never the shown ones: NULL and an empty text apart,
// numbers JSON cannot hold as strings, separators and controls escaped as each format does.
TEST(ListExportTest, EachFormatWritesTheKeptValues)
{
    static const TaggedCodec codec;
    CListModel model;
    Fill(model, {QStringLiteral("a\tb"), QStringLiteral("n\"um"), QStringLiteral("bit")},
         {{"tx,y\t\\z\n\x01", "n-0.125e-3", "b1"}, {"t", "nNaN", "b0"}, {"", "n.5", ""}});
    for (int c = 0; c < 3; ++c)
        model.SetColumnCodec(c, &codec);
    EXPECT_EQ(model.CellText(0, 1), QStringLiteral("<-0.125e-3"));  // the list shows the codec's text

    EXPECT_EQ(Written(model, ExportFormat::Csv).toStdString(),
              "a\tb,\"n\"\"um\",bit\r\n"
              "\"x,y\t\\z\n\x01\",-0.125e-3,1\r\n"
              "\"\",NaN,0\r\n"
              ",.5,\r\n");
    EXPECT_EQ(Written(model, ExportFormat::Tsv).toStdString(),
              "a\\tb\tn\"um\tbit\n"
              "x,y\\t\\\\z\\n\x01\t-0.125e-3\t1\n"
              "\tNaN\t0\n"
              "\\N\t.5\t\\N\n");
    EXPECT_EQ(Written(model, ExportFormat::JsonLines).toStdString(),
              "{\"a\\tb\":\"x,y\\t\\\\z\\n\\u0001\",\"n\\\"um\":-0.125e-3,\"bit\":true}\n"
              "{\"a\\tb\":\"\",\"n\\\"um\":\"NaN\",\"bit\":false}\n"
              "{\"a\\tb\":null,\"n\\\"um\":\".5\",\"bit\":null}\n");
    // Copy: the kept values, a tab or line break inside one a blank, NULL empty.
    EXPECT_EQ(RowsAsTabText(model, {0, 2}, false).toStdString(), "x,y \\z \x01\t-0.125e-3\t1\n\t.5\t\n");
}
