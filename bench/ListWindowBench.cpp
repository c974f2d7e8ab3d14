// Opening the data list window on a short and on a very long record, and
// jumping to its last row. The list is virtual, so both take about the same
// time, and the memory the open window holds does not depend on the rows
// (counter "window_heap_bytes": heap in use with the window open, less before).
#include "document/QMDoc.h"
#include "reports/ListTableModel.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/VirtualListView.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <memory>

namespace quiver {
namespace {

// One document per record length, built once: the record itself is the
// program's data, not the window's.
CQMDoc& DocumentWith(std::int64_t samples) {
    static std::map<std::int64_t, std::unique_ptr<CQMDoc>> docs;
    auto& doc = docs[samples];
    if (!doc) {
        doc = std::make_unique<CQMDoc>();
        MeasurementRecord record;
        record.header.sampleCount = static_cast<std::uint32_t>(samples);
        record.header.rateCode = (1u << 2) | 1u; // one sample per second
        record.header.startYear = 2024;
        record.header.startMonth = 3;
        record.header.startDay = 9;
        record.header.startHour = 14;
        record.samples.resize(static_cast<std::size_t>(samples), Sample{0.25, -0.5, 1.0, 1.14});
        doc->ReplaceRecord(std::move(record));
    }
    return *doc;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_OpenDataListAndJumpToLastRow(benchmark::State& state) {
    CQMDoc& doc = DocumentWith(state.range(0));
    std::size_t windowBytes = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        CDataListDlg dialog(doc);
        dialog.resize(800, 500);
        dialog.RebuildIfPending();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(dialog.list(), &end);
        // Draw the rows in view, as the first paint after the jump does.
        const QImage image = dialog.list()->viewport()->grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        windowBytes = HeapInUse() - before;
        if (dialog.list()->currentRow() != state.range(0) - 1) {
            state.SkipWithError("the last row was not selected");
        }
    }
    state.counters["window_heap_bytes"] = static_cast<double>(windowBytes);
}
BENCHMARK(BM_OpenDataListAndJumpToLastRow)->Arg(1000)->Arg(2750000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quiver
