#pragma once
// An acquisition session over the simulated logger with scripted prompts, a
// fixed clock and a counted previous-measurement store, and its acquisitions
// run to their end one call at a time (the transfer on the link thread, the
// finish here).
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "base/TimeFormat.h"
#include "document/QMDoc.h"
#include "logger/AcquisitionSession.h"
#include "logger/LoggerLink.h"
#include "logger/SimulatedLogger.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quiver::test {

// How a live reading's call ended.
enum class LiveStatus { Running, Finished, Failed };

// The loading bar's reports of a download.
struct BarCallbacks {
    std::function<void(int maximum)> show;
    std::function<void(int position)> step;
    std::function<void()> close;
};

// Failures as the window shows them (the access notice without the rule's path).
inline void ShowFailure(IPrompts& prompts, SessionFailure failure) {
    prompts.ShowMessage(QString::fromLatin1(SessionFailureText(failure)),
                        failure == SessionFailure::Empty ? PromptIcon::Information
                                                         : PromptIcon::None);
}

// A session of its own over `usb`: its failures shown through `prompts`, its
// stores counted, and its acquisitions run to their end one call at a time.
class SessionDriver : public IAcquisitionListener {
public:
    SessionDriver(IUsbBackend& usb, IClock& clock, IPrompts& prompts)
        : prompts_(prompts), session(usb, clock, doc, *this), link(session.link()) {
        session.everyStep = true;
    }

    // The session's reports.
    void Failed(SessionFailure failure) override { ShowFailure(prompts_, failure); }
    void StoreRequested(const CQMDoc& stored) override {
        ++stores;
        storedCount = stored.display().shownCount;
    }
    void DownloadBarShown(int maximum) override {
        if (bar.show) {
            bar.show(maximum);
        }
    }
    void DownloadStepped(int position) override {
        if (bar.step) {
            bar.step(position);
        }
    }
    void DownloadBarClosed() override {
        if (bar.close) {
            bar.close();
        }
    }
    void DownloadEnded(bool done) override { replaced = done; }

    // A download to its end; true when it replaced the record.
    bool Download(const BarCallbacks& callbacks = {}) {
        bar = callbacks;
        replaced = false;
        EXPECT_TRUE(session.Download());
        session.Settle();
        bar = {};
        return replaced;
    }
    // A live start at link.record().rateCode ms, and one tick.
    LiveStatus StartLive(int points) {
        const int before = stores;
        EXPECT_TRUE(session.StartLive(points, link.record().rateCode));
        session.Settle();
        return LiveOutcome(before);
    }
    LiveStatus Tick() {
        const int before = stores;
        session.OnLiveTimer();
        session.Settle();
        return LiveOutcome(before);
    }
    void StopLive() {
        session.Stop();
        session.Settle();
    }
    // A spectral start and one cycle; true when the reading runs on.
    bool BeginSpectral() {
        EXPECT_TRUE(session.StartSpectral());
        session.Settle();
        return session.state() == SessionState::SpectralFirst;
    }
    bool Cycle() {
        session.OnSpectralTimer();
        session.Settle();
        return session.state() == SessionState::SpectralRepeating;
    }
    // Stop Reading and the next cycle, which lets the link go.
    void EndSpectral() {
        session.Stop();
        session.OnSpectralTimer();
        session.Settle();
    }
    bool WriteSetup() { return session.WriteSetup(link.record()); }

    LiveStatus LiveOutcome(int storesBefore) const {
        if (session.state() == SessionState::Live) {
            return LiveStatus::Running;
        }
        return stores > storesBefore ? LiveStatus::Finished : LiveStatus::Failed;
    }

    IPrompts& prompts_;
    CQMDoc doc;
    CAcquisitionSession session;
    CLoggerLink& link;
    BarCallbacks bar;
    bool replaced = false;
    int stores = 0;
    int storedCount = -1;
};

// What the fixture's session runs over, made before it.
struct LinkParts {
    CSimulatedLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock{*MakeLocalTime(2026, 12, 24, 10, 20, 30)};
};

class LinkFixture : public ::testing::Test, protected LinkParts, public SessionDriver {
protected:
    LinkFixture() : SessionDriver(sim, clock, prompts) {}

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

    MeasurementRecord previous;
};

inline bool SameRecord(const MeasurementRecord& a, const MeasurementRecord& b) {
    return a.header == b.header && a.samples == b.samples &&
           a.samplePositions == b.samplePositions && a.freeFallEvents == b.freeFallEvents &&
           a.isRealTime == b.isRealTime && a.readings == b.readings;
}

} // namespace quiver::test
