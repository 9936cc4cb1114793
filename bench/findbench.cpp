/*
 * Times a search that has to miss, and takes the single "not found" box in the recorder as the
 * proof that Find reached the end of the list.
 */
#include "findbench.h"

#include "document/correlindoc.h"
#include "framework/controls/listctrl.h"
#include "framework/messageservice.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

double FindSeconds(COrrelinDoc* doc, CListCtrl* list, CMessageRecorder& recorder, int times)
{
    constexpr int kNoteColumn = 3;
    std::vector<double> seconds;
    for (int i = 0; i < times; ++i) {
        // Takes away the selection mark, so that each search starts from the same state.
        list->SetSelectionMark(-1);
        QElapsedTimer timer;
        timer.start();
        const int found = doc->FindInList(QStringLiteral("kx-q"), 0, kNoteColumn, FALSE, list);
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        // Exactly one box is expected, so the recorder must be empty on entry; Clear below
        // restores that for the next search.
        if (found != -1 || recorder.boxes.size() != 1 || recorder.boxes.constFirst().text != "Search Text Was Not Found") {
            std::fprintf(stderr, "orrelin_bench: Find did not go through the whole list\n");
            std::exit(1);
        }
        recorder.Clear();
    }
    std::sort(seconds.begin(), seconds.end());
    // Needs `times` to be at least 1.
    return seconds[seconds.size() / 2];
}
