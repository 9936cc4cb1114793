// The view's page loop on a real PDF printer: a page whose output the printer could not take
// ends the job as failed.

#include "docviewkit.h"

#include "framework/messageservice.h"
#include "framework/print/dc.h"
#include "framework/print/printinfo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>

namespace {

// Two pages, each a picture of noise: more than the printer keeps before it writes.
class NoisePagesView final : public CView {
public:
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        info->SetMaxPage(2);
        return DoPreparePrinting(info);
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        m_pages.append(info->m_nCurPage);
        QImage noise(256, 256, QImage::Format_RGB32);
        QRandomGenerator random(info->m_nCurPage);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
        dc->GetPainter()->drawImage(QRect(0, 0, 2000, 2000), noise);
    }
    QList<UINT> m_pages;
};

}  // namespace

TEST(ViewPrint, APageThePrinterCouldNotTakeFailsTheJob)
{
    KitApp app;
    CMessageRecorder recorder;
    NoisePagesView view;
    QPrinter* printer = app.GetPrinter();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QStringLiteral("/dev/full"));  // every write: no room left
    view.OnFilePrint(TRUE);
    EXPECT_EQ(view.m_pages, QList<UINT>{1});  // the second page found the printer failed
    EXPECT_EQ(app.m_nLastPrintOutcome, CWinApp::PrintFailed);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes[0].text,
              QStringLiteral("The document could not be printed: the printer did not take the job."));
}
