/*
 * Prints the query form through the frame's commands into PDF files, then reads the pages back
 * with the poppler tools as text, word boxes and pictures. The application's printer is shared
 * state: a test points it at a file before sending the command, and the file can be read as soon
 * as the command returns. Dialogs are answered by a callback in CPrintDialogs::s_answerer, which
 * receives the dialog and returns its result code. How a print ended is read from the
 * application's last outcome and from the recorded message boxes.
 */
#include "support/viewfixture.h"

#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/richeditctrl.h"
#include "framework/framewnd.h"
#include "framework/print/dc.h"
#include "framework/print/printdialogs.h"
#include "framework/print/printinfo.h"
#include "framework/winapp.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/scratchmount.h"
#include "support/testenv.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Runs a poppler tool; its standard output.
QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that does not start, runs longer than 30 seconds, crashes or returns an error gives
    // an empty result, so the comparison in the calling test fails instead of the helper.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

QString PageText(const QString& pdf, int page)
{
    const QString number = QString::number(page);
    // The same number as first and last page limits the output to one page, and "-" sends the text
    // to standard output.
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"),
                                                                  number, pdf, QStringLiteral("-")}));
}

int PageCount(const QString& pdf)
{
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString& line : info.split(u'\n')) {
        // For a line such as "Pages:  2", mid(6) drops the label and the trimmed rest gives 2.
        // With no such line, as for a missing file, the result is -1, which no expected count
        // equals.
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// One page as a picture (pdftoppm, 50 dots per inch).
QImage PageImage(const QString& pdf, int page)
{
    const QString number = QString::number(page);
    const QString prefix = pdf + QStringLiteral("-page") + number;
    // With -singlefile the tool writes exactly prefix.png, with no page number added, so the name
    // to load is known. The image is null if nothing was written.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), number,
                                         QStringLiteral("-l"), number, pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// A word on the page with its box, in printer pixels of the 1200 dpi PDF printer.
struct Word {
    // As the tool prints it, with HTML escapes left in place, so a word with an ampersand would
    // not match its plain form.
    QString text;
    double left;
    double top;
    double right;
    double bottom;
};

QList<Word> PageWords(const QString& pdf, int page)
{
    const QString number = QString::number(page);
    const QString html = QString::fromUtf8(RunTool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf, QStringLiteral("-")}));
    // The pattern takes the box in groups 1 to 4 and the word in group 5, so the text comes first
    // in the struct but last in the match.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // The tool gives points, 72 to the inch. One point is about 16.67 printer pixels, so an edge
    // at 24 points lies at 400.
    constexpr double kPixelsPerPoint = 1200.0 / 72.0;
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(5), m.captured(1).toDouble() * kPixelsPerPoint,
                      m.captured(2).toDouble() * kPixelsPerPoint, m.captured(3).toDouble() * kPixelsPerPoint,
                      m.captured(4).toDouble() * kPixelsPerPoint});
    }
    return words;
}

// Takes the first exact match, so the word should occur once on the page. A missing word fails the
// test but still returns an empty Word with zeros, and the checks that follow then run on those.
Word Find(const QList<Word>& words, const QString& text)
{
    for (const Word& w : words) {
        if (w.text == text)
            return w;
    }
    ADD_FAILURE() << "no word " << text.toStdString() << " on the page";
    return {};
}

class PrintTest : public ViewFixture {
protected:
    void TearDown() override
    {
        // The answerer is static and often holds references to a test's local variables, so it is
        // dropped before the base class takes the view down and before another test runs.
        CPrintDialogs::s_answerer = nullptr;
        ViewFixture::TearDown();
    }

    // The view connected to a SQLite data source "sample", the document titled "Monthly".
    void StartConnected()
    {
        OdbcFixture::AddSqliteDataSource(QStringLiteral("sample"), OdbcFixture::MakeSampleDatabase());
        SetLastDatabase(QStringLiteral("sample"));
        StartView();
        ASSERT_TRUE(view->m_bConnected);
        // The title is printed on the page, so it is fixed here and the expected texts can quote
        // it.
        doc->SetTitle(QStringLiteral("Monthly"));
    }

    // Sends the application's printer to a new PDF file; its path.
    QString PrinterToPdf(const QString& name)
    {
        const QString path = TestEnv::Root() + QLatin1Char('/') + name;
        // Removes a file of the same name first, so a print that writes nothing cannot pass on the
        // pages of an earlier one.
        QFile::remove(path);
        QPrinter* printer = app->GetPrinter();
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The printer belongs to the application and keeps this setting, so every later print
        // command goes to this file until the name is set again.
        printer->setOutputFileName(path);
        return path;
    }

    // Print without the dialog (57608) into a PDF file.
    QString PrintDirect(const QString& name)
    {
        const QString path = PrinterToPdf(name);
        frame->SendCommand(ID_FILE_PRINT_DIRECT);
        return path;
    }
};

TEST_F(PrintTest, TheDefaultRangeGivesTwoIdenticalPagesOfHeadingHeaderAndQuery)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT name FROM customers"));
    doc->SetModifiedFlag(FALSE);
    const QString pdf = PrintDirect(QStringLiteral("direct.pdf"));

    EXPECT_EQ(app->m_nLastPrintOutcome, CWinApp::PrintDone);
    EXPECT_FALSE(doc->IsModified());  // printing is no edit
    EXPECT_TRUE(recorder.boxes.isEmpty());
    ASSERT_EQ(PageCount(pdf), 2);
    const QString first = PageText(pdf, 1);
    // The form feed at the end is pdftotext's mark for the end of a page, and is not printed by
    // the view.
    EXPECT_EQ(first, QStringLiteral("Orrelin Text\nTitle: Monthly\nDatabase: sample\nSELECT name FROM customers\n\n\f"));
    EXPECT_EQ(PageText(pdf, 2), first);
    const QImage one = PageImage(pdf, 1);
    // Two null images compare as equal, so without this check a failed conversion would look like
    // two identical pages.
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(PageImage(pdf, 2), one);
}

TEST_F(PrintTest, ThePageIsLaidOutInPrinterPixels)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT name FROM customers"));
    const QString pdf = PrintDirect(QStringLiteral("layout.pdf"));
    const QList<Word> words = PageWords(pdf, 1);
    // Arial is the face with its metrics (fonts-liberation2), not a look-alike of other widths.
    const QString fonts = QString::fromUtf8(RunTool(QStringLiteral("pdffonts"), {pdf}));
    // The blank after the name matters: it ends the font's name in the table, so a variant such as
    // a bold face would not match.
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans "))) << fonts.toStdString();

    // Every place relative to the heading's corner (400, 200): the page's origin is the
    // printable area's corner, wherever the printer's margins put it.
    const Word heading = Find(words, QStringLiteral("Orrelin"));
    // Takes the heading as the fixed point: if it is found at 520, x0 is 120, and every other
    // place is measured from there. The heading's own row therefore tests only its height.
    const double x0 = heading.left - 400;
    const double y0 = heading.top - 200;
    struct Expected {
        const char* word;
        double left;
        double top;
        double cellHeight;
    };
    // The steps follow from the line heights: the header lines are 200 high, so the second starts
    // at 500 + 200 = 700, while the query is set in lines of 75.
    const Expected cases[] = {
        {"Orrelin", 400, 200, 200},
        {"Title:", 400, 500, 200},
        {"Database:", 400, 700, 200},  // the second line of the header block
        {"SELECT", 600, 1200, 75},
    };
    for (const Expected& c : cases) {
        const Word w = Find(words, QString::fromLatin1(c.word));
        // Two pixels at 1200 dpi are 0.12 points, enough for rounding in the tool's output but not
        // for a shifted line.
        EXPECT_NEAR(w.left - x0, c.left, 2.0) << c.word;
        EXPECT_NEAR(w.top - y0, c.top, 2.0) << c.word;
        EXPECT_NEAR(w.bottom - w.top, c.cellHeight, 1.0) << c.word;
    }
}

TEST_F(PrintTest, LineBreaksPrintAsBlanksInOneParagraph)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT a\r\nFROM t"));
    // The box has to hand back CR and LF unchanged, or the two blanks measured below would come
    // from a different text.
    ASSERT_EQ(view->m_editQuery->GetWindowText(), QStringLiteral("SELECT a\r\nFROM t"));
    const QString pdf = PrintDirect(QStringLiteral("breaks.pdf"));

    EXPECT_EQ(PageText(pdf, 1), QStringLiteral("Orrelin Text\nTitle: Monthly\nDatabase: sample\nSELECT a FROM t\n\n\f"));
    // One blank between SELECT and a, two (CR and LF) between a and FROM.
    const QList<Word> words = PageWords(pdf, 1);
    const Word select = Find(words, QStringLiteral("SELECT"));
    const Word a = Find(words, QStringLiteral("a"));
    const Word from = Find(words, QStringLiteral("FROM"));
    // Equal tops show that all three words stand on one line, so the line break did not start a
    // new one.
    EXPECT_EQ(a.top, select.top);
    EXPECT_EQ(from.top, select.top);
    // Side bearings move a gap by a fraction of a blank.
    EXPECT_NEAR((from.left - a.right) / (a.left - select.right), 2.0, 0.4);
}

TEST_F(PrintTest, TextLongerThanTheBodyIsCutAtTheBottomEdge)
{
    StartConnected();
    // Words too wide for two on a line: one line each, 75 pixels high. The body
    // (1200 to 8000) holds lines 1 to 90 whole and the top of line 91.
    QStringList lines;
    // Pads the number to three digits, giving L001 to L150, each followed by 66 x. No blank inside
    // means each line is one word, which Find can match whole.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')) + QString(66, u'x');
    view->m_editQuery->SetWindowText(lines.join(QStringLiteral("\r\n")));
    const QString pdf = PrintDirect(QStringLiteral("long.pdf"));

    ASSERT_EQ(PageCount(pdf), 2);
    for (int page = 1; page <= 2; ++page) {
        const QString text = PageText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("\nL001xxx"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("\nL091xxx"))) << page;
        EXPECT_FALSE(text.contains(QStringLiteral("L092"))) << page;
    }
    const QList<Word> words = PageWords(pdf, 1);
    // The distance between two neighbouring lines confirms the 75 pixels that the count of lines
    // rests on.
    EXPECT_NEAR(Find(words, lines.at(1)).top - Find(words, lines.at(0)).top, 75.0, 1.0);
}

TEST_F(PrintTest, WithNoDataSourceTheDatabaseLineEndsAfterTheLabel)
{
    StartView();
    ASSERT_FALSE(view->m_bConnected);
    doc->SetTitle(QStringLiteral("Monthly"));
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT 1"));
    const QString pdf = PrintDirect(QStringLiteral("nosource.pdf"));
    EXPECT_EQ(PageText(pdf, 1), QStringLiteral("Orrelin Text\nTitle: Monthly\nDatabase:\nSELECT 1\n\n\f"));
    // Joins the words by their boxes as well, so a stray word between the label and the query
    // would show up whatever the line breaks are.
    QStringList texts;
    for (const Word& w : PageWords(pdf, 1))
        texts << w.text;
    EXPECT_EQ(texts.join(u' '), QStringLiteral("Orrelin Text Title: Monthly Database: SELECT 1"));
}

TEST_F(PrintTest, ThePrintDialogOffersPagesOneToTwoAndPrintsTheChoice)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT 2"));
    const QString pdf = PrinterToPdf(QStringLiteral("chosen.pdf"));
    int minPage = 0;
    int maxPage = 0;
    // Stands in for the user: it reads the limits the dialog offers, chooses page 2 to 2 on its
    // printer and accepts. The cast to a reference throws if another kind of dialog is opened.
    CPrintDialogs::s_answerer = [&](QDialog& dialog) {
        auto& print = dynamic_cast<QPrintDialog&>(dialog);
        minPage = print.minPage();
        maxPage = print.maxPage();
        print.printer()->setPrintRange(QPrinter::PageRange);
        print.printer()->setFromTo(2, 2);
        return int(QDialog::Accepted);
    };
    frame->SendCommand(ID_FILE_PRINT);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 2);
    EXPECT_EQ(app->m_nLastPrintOutcome, CWinApp::PrintDone);
    EXPECT_EQ(PageCount(pdf), 1);

    // Cancel prints nothing.
    QFile::remove(pdf);
    CPrintDialogs::s_answerer = [](QDialog&) { return int(QDialog::Rejected); };
    frame->SendCommand(ID_FILE_PRINT);
    EXPECT_EQ(app->m_nLastPrintOutcome, CWinApp::PrintCancelled);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

// Each page range chosen in the print dialog prints exactly those pages.
TEST_F(PrintTest, EveryRangeChosenInTheDialogPrintsItsPages)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT 2"));
    const struct {
        int from;
        int to;
        int pages;
    } cases[] = {{1, 1, 1}, {1, 2, 2}, {2, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.from).arg(c.to).toStdString());
        // The same name serves each pass, and PrinterToPdf deletes the file of the pass before, so
        // each count belongs to its own range.
        const QString pdf = PrinterToPdf(QStringLiteral("range.pdf"));
        QList<UINT> printed;
        CPrintDialogs::s_answerer = [&c](QDialog& dialog) {
            auto& print = dynamic_cast<QPrintDialog&>(dialog);
            print.printer()->setPrintRange(QPrinter::PageRange);
            print.printer()->setFromTo(c.from, c.to);
            return int(QDialog::Accepted);
        };
        frame->SendCommand(ID_FILE_PRINT);
        EXPECT_EQ(app->m_nLastPrintOutcome, CWinApp::PrintDone);
        EXPECT_EQ(PageCount(pdf), c.pages);
    }
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

// A print into a file on a full disk is cut off: reported as failed, not as printed.
TEST_F(PrintTest, APrintToAFullDiskIsReportedAsFailed)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT name FROM customers"));
    // Declared before the disk, so it is destroyed after it: the folder has to outlast the disk
    // mounted inside it.
    QTemporaryDir scratch;
    ScratchMount disk;
    QString why;
    // Fill runs only if the mount worked. Where a small disk cannot be made, the test is skipped
    // with the reason instead of failing.
    if (!disk.Mount(scratch.filePath(QStringLiteral("disk")), 64, why) || !disk.Fill(4096, why))
        GTEST_SKIP() << "no small disk to fill: " << why.toStdString();
    QPrinter* printer = app->GetPrinter();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(disk.Folder() + QStringLiteral("/out.pdf"));
    frame->SendCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(app->m_nLastPrintOutcome, CWinApp::PrintFailed);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("The document could not be printed: the printer did not take the job.")});
}

TEST_F(PrintTest, PrintSetupChoosesThePrinterThatPrintingWithoutADialogUses)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT 3"));
    const QString pdf = TestEnv::Root() + QStringLiteral("/setup.pdf");
    // PrinterToPdf is not used here: the file name is set only inside the setup dialog, so a
    // finished PDF proves that the choice was kept for the next print.
    QFile::remove(pdf);
    QStringList dialogs;
    CPrintDialogs::s_answerer = [&](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        auto& print = dynamic_cast<QPrintDialog&>(dialog);
        print.printer()->setOutputFormat(QPrinter::PdfFormat);
        print.printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    app->OnFilePrintSetup();
    frame->SendCommand(ID_FILE_PRINT_DIRECT);
    // One title in the list means that the setup opened its dialog and that the direct print after
    // it opened none.
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Print Setup")});
    EXPECT_EQ(PageCount(pdf), 2);
}

TEST_F(PrintTest, PreviewShowsTheTwoPages)
{
    StartConnected();
    view->m_editQuery->SetWindowText(QStringLiteral("SELECT 4"));
    // Stays at -1 if the answerer is not called or the dialog holds no preview widget, so either
    // case fails the check at the end.
    int pages = -1;
    CPrintDialogs::s_answerer = [&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<QPrintPreviewDialog*>(&dialog), nullptr);
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        if (preview != nullptr) {
            // The answerer gets the dialog in place of a user, so the pages are generated here
            // explicitly before they are counted.
            preview->updatePreview();
            pages = preview->pageCount();
        }
        return int(QDialog::Rejected);
    };
    frame->SendCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(pages, 2);
}

TEST_F(PrintTest, APrinterThatRefusesTheJobGivesAMessage)
{
    StartConnected();
    QPrinter* printer = app->GetPrinter();
    printer->setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the file cannot be opened and the job fails at its start,
    // while on the full disk it fails in writing. Both give the same outcome and message.
    printer->setOutputFileName(TestEnv::Root() + QStringLiteral("/no-such-folder/out.pdf"));
    frame->SendCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(app->m_nLastPrintOutcome, CWinApp::PrintFailed);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("The document could not be printed: the printer did not take the job.")});
}

TEST_F(PrintTest, ThePrintCommandsAreEnabledWhileTheQueryViewShows)
{
    StartView();
    // Asks for the update of the commands directly, so the test does not wait for the frame to do
    // it. No data source is connected, so printing may not depend on one.
    frame->UpdateCommandUI();
    for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW})
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
}

TEST_F(PrintTest, ThePageEndsWithTheDeviceContextsOwnFontSelected)
{
    StartView();
    // Large enough to take the whole page in printer pixels, whose body ends at 8000. A new QImage
    // holds undefined pixels, hence the fill that follows.
    QImage page(5000, 8500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    CDC dc(&painter);
    CPrintInfo info;
    // Calls the page routine without the print loop around it, so the font found afterwards is the
    // one OnPrint itself left selected.
    view->OnPrint(&dc, &info);
    EXPECT_EQ(dc.GetCurrentFont(), dc.GetDefaultFont());
}

}  // namespace
