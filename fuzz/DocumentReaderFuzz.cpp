// libFuzzer target for the document reader: any bytes must be refused or read
// without a crash, a read document must write back to bytes that read the same
// (its full-resolution readings included, which must match its samples), and
// the summary and report of what was read must build.
#include "document/DocumentFormat.h"
#include "document/Readings.h"
#include "document/Summary.h"
#include "reports/TextReport.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

using namespace quiver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    MeasurementRecord fromMemory;
    const DocumentReadStatus status = ReadDocument(bytes, fromMemory);

    // The device path must agree with the memory path.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    MeasurementRecord fromDevice;
    if (ReadDocument(buffer, buffer.size(), fromDevice) != status) {
        std::abort();
    }
    if (status != DocumentReadStatus::Ok) {
        if (!fromMemory.samples.empty()) {
            std::abort(); // nothing partly read is ever exposed
        }
        return 0;
    }
    if (fromDevice.samples.size() != fromMemory.samples.size() ||
        fromDevice.readings != fromMemory.readings ||
        fromDevice.captureStartsMs != fromMemory.captureStartsMs) {
        std::abort();
    }
    // Capture times are kept only for 256-per-second records, one per capture.
    if (!fromMemory.captureStartsMs.empty() &&
        (!fromMemory.header.IsSpectralCapture() ||
         fromMemory.captureStartsMs.size() * 256 != fromMemory.samples.size())) {
        std::abort();
    }
    // Readings are kept only whole and only when each converts to its sample.
    if (!fromMemory.readings.empty()) {
        if (fromMemory.readings.size() != fromMemory.samples.size()) {
            std::abort();
        }
        for (std::size_t i = 0; i < fromMemory.readings.size(); ++i) {
            if (!(SampleOfReading(fromMemory.readings[i]) == fromMemory.samples[i])) {
                std::abort();
            }
        }
    }

    const QByteArray written = WriteDocument(fromMemory, 1);
    MeasurementRecord again;
    if (ReadDocument(written, again) != DocumentReadStatus::Ok ||
        !(again.header == fromMemory.header) ||
        again.samplePositions != fromMemory.samplePositions ||
        again.freeFallEvents.size() != fromMemory.freeFallEvents.size() ||
        again.readings != fromMemory.readings ||
        again.captureStartsMs != fromMemory.captureStartsMs || WriteDocument(again, 1) != written) {
        std::abort();
    }
    // The classic form of the same record is the prefix of the written bytes.
    const QByteArray classic = WriteDocument(fromMemory, 1, DocumentForm::Classic);
    if (!written.startsWith(classic) ||
        (fromMemory.readings.empty() && fromMemory.captureStartsMs.empty() && classic != written)) {
        std::abort();
    }

    DisplayState state;
    state.header = fromMemory.header;
    if (fromMemory.header.IsSpectralCapture()) {
        state.spectrum = ComputeSpectrum(fromMemory.samples);
    }
    for (const bool frequency : {false, true}) {
        state.frequencyView = frequency;
        RefreshSummary(fromMemory, state);
        if (state.shownCount <= 2000) {
            (void)TextReportBytes(fromMemory, state);
        }
    }
    return 0;
}
