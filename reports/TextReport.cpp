#include "reports/TextReport.h"

#include "base/NumberFormat.h"
#include "document/Summary.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace quiver {

namespace {

constexpr std::int64_t kBlockPoints = 60000;
constexpr char kEol[] = "\r\n";
constexpr char kColumnHeader[] = "NO.\tX Value\tY Value\tZ Value\tVector Sum Value\tUNIT\tTIME\t";

void Line(std::string& out, std::string_view text) {
    out += text;
    out += kEol;
}

// Row bytes without the label, a generous guess used to reserve the buffer.
constexpr std::size_t kSetGuess = 96;

// Bytes collected before a streaming writer hands them on, so that a report of a
// full logger (millions of points) never sits in memory whole.
constexpr std::size_t kChunkBytes = 1 << 20;

// Rows formatted by one thread at a time, and the most threads used.
constexpr std::int64_t kRunRows = 512;
constexpr unsigned kMaxThreads = 4;

// Appends rows [first, last] (1-based) of the data list to `out`.
void AppendRows(const MeasurementRecord& record, const DisplayState& state, std::int64_t n,
                std::int64_t blocks, std::int64_t first, std::int64_t last, std::string& out) {
    const SummaryFields& f = state.summary;
    // A row is written through a pointer into a buffer with room for its
    // longest form (a label is at most 24 characters), then appended whole.
    const std::size_t setLimit = 24 + 4 * (kMaxFixed2Chars + 1) + f.unit.size() + 1 + 64;
    const std::unique_ptr<char[]> row(new char[static_cast<std::size_t>(blocks) * setLimit + 2]);
    std::string label;
    // A row holds one set of every block; each block's labeler sees its own
    // times in increasing order and so only steps its clock.
    std::vector<SampleTimeLabeler> labels(static_cast<std::size_t>(blocks),
                                          SampleTimeLabeler(record, state));
    for (std::int64_t r = first; r <= last; ++r) {
        char* at = row.get();
        std::size_t block = 0;
        for (std::int64_t p = r; p <= n; p += kBlockPoints, ++block) {
            const Sample& s = record.samples[static_cast<std::size_t>(p - 1)];
            at = std::to_chars(at, at + 24, p).ptr;
            *at++ = '\t';
            at = WriteFixed2(at, s.x);
            *at++ = '\t';
            at = WriteFixed2(at, s.y);
            *at++ = '\t';
            at = WriteFixed2(at, s.z);
            *at++ = '\t';
            at = WriteFixed2(at, s.vectorSum);
            *at++ = '\t';
            at = std::copy(f.unit.begin(), f.unit.end(), at);
            *at++ = '\t';
            label.clear();
            labels[block].Append(label, p - 1);
            at = std::copy(label.begin(), label.end(), at);
            *at++ = ' ';
            *at++ = '\t';
        }
        *at++ = '\r';
        *at++ = '\n';
        out.append(row.get(), at);
    }
}

// Builds the report into `out`. When `flush` is given it is called whenever
// `out` holds at least a chunk, and must empty it; false from it stops the report.
bool BuildReport(const MeasurementRecord& record, const DisplayState& state, std::string& out,
                 const std::function<bool(std::string&)>& flush) {
    const SummaryFields& f = state.summary;
    Line(out, "                                 Test Report");
    Line(out, "");
    Line(out, ">>Start Time: " + f.startTime);
    Line(out, ">>Sampling rate: " + f.samplingRate + "sec" + "    Samplings: " + f.samples);
    Line(out, ">>Unit: " + f.unit + "   Mode: " + f.mode);
    const char axes[3] = {'X', 'Y', 'Z'};
    for (int ch = 0; ch < 3; ++ch) {
        const std::string a(1, axes[ch]);
        Line(out, ">>" + a + " MAX: " + f.max[ch] + "  " + a + " MIN: " + f.min[ch] + "  " + a +
                      " AVG: " + f.avg[ch] + "   " + a + " Threshold: " + f.threshold[ch]);
    }
    Line(out, ">>Vector Sum MAX: " + f.max[3] + "  Vector Sum MIN: " + f.min[3] +
                  "  Vector Sum AVG: " + f.avg[3]);
    const std::string rule(150, '-');
    Line(out, rule);
    const std::size_t events = record.header.freeFallCount;
    if (events >= 1) {
        std::string countLine = "Free Fall Recordings: ";
        AppendInt(countLine, static_cast<std::int64_t>(events));
        Line(out, countLine);
        Line(out, "");
        Line(out, "NO.\tTime\t");
        for (std::size_t k = 1; k <= events; ++k) {
            AppendInt(out, static_cast<std::int64_t>(k));
            out += " \t ";
            if (k - 1 < record.freeFallEvents.size()) {
                out += record.freeFallEvents[k - 1];
            }
            out += " \t";
            out += kEol;
        }
    }
    Line(out, rule);
    Line(out, "Vibration Data List(X,Y,Z,Vector Sum)");
    Line(out, "");

    // Points listed: the shown count, never past the samples held.
    const std::int64_t n = std::clamp<std::int64_t>(
        state.shownCount, 0, static_cast<std::int64_t>(record.samples.size()));
    const std::int64_t blocks = std::max<std::int64_t>(1, (n + kBlockPoints - 1) / kBlockPoints);
    for (std::int64_t b = 0; b < blocks; ++b) {
        out += kColumnHeader;
    }
    out += kEol;

    const std::int64_t rows = std::min(n, kBlockPoints);
    if (flush) {
        out.reserve(kChunkBytes + 64 * (kSetGuess + 32));
    }
    // Runs of rows are formatted by a few threads at once and handed on in
    // their order; each run has labelers of its own.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    std::vector<std::string> parts(threads);
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::int64_t> starts(threads), ends(threads);
    for (std::int64_t next = 1; next <= rows;) {
        std::size_t used = 0;
        for (; used < threads && next <= rows; ++used) {
            starts[used] = next;
            ends[used] = std::min(rows, next + kRunRows - 1);
            next = ends[used] + 1;
        }
        const auto work = [&](std::size_t k) {
            try {
                parts[k].clear();
                AppendRows(record, state, n, blocks, starts[k], ends[k], parts[k]);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        };
        std::vector<std::thread> helpers;
        helpers.reserve(used);
        for (std::size_t k = 1; k < used; ++k) {
            try {
                helpers.emplace_back(work, k);
            } catch (const std::system_error&) {
                work(k); // no thread to be had: formatted here
            }
        }
        work(0);
        for (std::thread& helper : helpers) {
            helper.join();
        }
        for (std::size_t k = 0; k < used; ++k) {
            if (failures[k]) {
                std::rethrow_exception(failures[k]);
            }
            out += parts[k];
            if (flush && out.size() >= kChunkBytes && !flush(out)) {
                return false;
            }
        }
    }
    return !flush || flush(out);
}

} // namespace

std::string TextReportBytes(const MeasurementRecord& record, const DisplayState& state) {
    std::string out;
    BuildReport(record, state, out, {});
    return out;
}

bool WriteTextReport(QIODevice& out, const MeasurementRecord& record, const DisplayState& state) {
    std::string buffer;
    return BuildReport(record, state, buffer, [&out](std::string& bytes) {
        const bool ok = out.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                        static_cast<qint64>(bytes.size());
        bytes.clear();
        return ok;
    });
}

} // namespace quiver
