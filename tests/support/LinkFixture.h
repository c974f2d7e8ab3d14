#pragma once
// A link over the simulated logger with scripted prompts, a fixed clock and a
// counted previous-measurement store.
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "base/TimeFormat.h"
#include "document/QMDoc.h"
#include "logger/LoggerLink.h"
#include "logger/SimulatedLogger.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace quiver::test {

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture() : clock(*MakeLocalTime(2026, 12, 24, 10, 20, 30)), link(sim, prompts, clock) {
        link.storePrevious = [this](const CQMDoc& stored) {
            ++stores;
            storedCount = stored.display().shownCount;
        };
    }

    // Raw memory: `sampleBytes` bytes of sample records, `events` event records.
    void SetMemory(std::uint32_t sampleBytes, std::uint16_t events, bool motion) {
        MeasurementHeader h;
        h.sampleCount = sampleBytes;
        h.freeFallCount = events;
        h.recordFlags = motion ? 1 : 0;
        h.rateCode = (5 << 2) | 1;
        h.startYear = 2011;
        h.startMonth = 3;
        h.startDay = 31;
        h.startHour = 12;
        std::vector<std::uint8_t> samples(sampleBytes);
        for (std::uint32_t i = 0; i < sampleBytes; ++i) {
            samples[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        std::vector<std::uint8_t> eventBytes;
        for (int j = 0; j < events; ++j) {
            for (std::uint8_t b : {std::uint8_t(11), std::uint8_t(3), std::uint8_t(31),
                                   std::uint8_t(23), std::uint8_t(59), std::uint8_t(50 + j)}) {
                eventBytes.push_back(b);
            }
        }
        sim.SetMemory(h, std::move(samples), std::move(eventBytes));
    }

    // A small record standing for the measurement shown before an operation.
    void ShowPreviousRecord() {
        doc.ReplaceRecord(MakeRecord(
            200, {2020, 5, 6}, {{0.1, 0.2, 0.3, 0.4}, {0.5, 0.6, 0.7, 0.8}, {1, 1, 1, 1.73}}));
        previous = doc.record();
    }

    std::vector<std::vector<std::uint8_t>> Commands() const {
        std::vector<std::vector<std::uint8_t>> commands;
        for (const auto& w : sim.Writes()) {
            if (w.size() == 3) {
                commands.push_back(w);
            }
        }
        return commands;
    }

    // The exchanges of the protocol, without the drain reads around them.
    std::vector<CSimulatedLogger::Exchange> ProtocolExchanges() const {
        std::vector<CSimulatedLogger::Exchange> kept;
        for (const auto& e : sim.exchanges) {
            if (e.write || e.timeoutMs != kDrainTimeoutMs) {
                kept.push_back(e);
            }
        }
        return kept;
    }

    // The buffer size of every protocol read (whole 64-byte packets).
    std::vector<std::uint32_t> ReadCounts() const {
        std::vector<std::uint32_t> counts;
        for (const auto& e : ProtocolExchanges()) {
            if (!e.write) {
                counts.push_back(e.count);
            }
        }
        return counts;
    }

    CSimulatedLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock;
    CQMDoc doc;
    CLoggerLink link;
    int stores = 0;
    int storedCount = -1;
    MeasurementRecord previous;
};

inline bool SameRecord(const MeasurementRecord& a, const MeasurementRecord& b) {
    return a.header == b.header && a.samples == b.samples &&
           a.samplePositions == b.samplePositions && a.freeFallEvents == b.freeFallEvents &&
           a.isRealTime == b.isRealTime && a.readings == b.readings;
}

} // namespace quiver::test
