// Every exchange of every operation failing in turn: the message shown (once, or
// none), the handle closed, nothing stored, and the record shown before left as
// it was (a live reading keeps the samples that arrived before the failure).
#include "support/LinkFixture.h"

#include <functional>
#include <string>

namespace quiver::test {
namespace {

enum class Op { Setup, Download, LiveStart, LiveTick, SpectralStart, SpectralCycle };

struct FaultCase {
    const char* name;
    Op op;
    std::function<void(SimFaults&)> fault;
    const char* message; // nullptr: no message
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kRead = "Failed reading data from the datalogger.";
const char* const kWrite = "Failed writing data to the datalogger.";
const char* const kConnect = "Connecting failed. Ensure logger inserted and try again.";
const char* const kDenied = "Logger found, but access is denied: install the udev rule (see Help) "
                            "or run from the desktop session.";

auto Unplugged = [](SimFaults& f) { f.unplugged = true; };
auto Refused = [](SimFaults& f) { f.openRefused = true; };
auto Transfer(int n) {
    return [n](SimFaults& f) { f.transfer = n; };
}

class LinkFaultsTest : public LinkFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LinkFaultsTest, FailureClosesTheLinkAndKeepsTheRecord) {
    const FaultCase& c = GetParam();
    SetMemory(504, 1, false); // 2 sample blocks and 1 event block
    ShowPreviousRecord();
    link.record().rateCode = 1000;

    // Bring the reading to the exchange under test.
    if (c.op == Op::LiveTick) {
        ASSERT_EQ(StartLive(10), LiveStatus::Running);
        ASSERT_EQ(Tick(), LiveStatus::Running);
        previous = doc.record();
    } else if (c.op == Op::SpectralCycle) {
        ASSERT_TRUE(BeginSpectral());
    }
    c.fault(sim.faults());
    bool barShown = false;
    bool barClosed = false;
    BarCallbacks progress{[&](int) { barShown = true; }, {}, [&] { barClosed = true; }};

    bool ok = true;
    switch (c.op) {
    case Op::Setup:
        ok = WriteSetup();
        break;
    case Op::Download:
        ok = Download(progress);
        break;
    case Op::LiveStart:
        ok = StartLive(10) == LiveStatus::Running;
        break;
    case Op::LiveTick:
        ok = Tick() == LiveStatus::Running;
        break;
    case Op::SpectralStart:
        ok = BeginSpectral();
        break;
    case Op::SpectralCycle:
        ok = Cycle();
        break;
    }
    EXPECT_FALSE(ok);
    const QStringList expected = c.message ? QStringList{c.message} : QStringList{};
    EXPECT_EQ(prompts.Messages(), expected);
    EXPECT_EQ(link.handle(), -1);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_FALSE(link.HasTransferBuffer());
    EXPECT_EQ(stores, 0);
    EXPECT_TRUE(SameRecord(doc.record(), previous));
    EXPECT_EQ(barShown, barClosed) << "a shown loading bar is closed again";
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, LinkFaultsTest,
    ::testing::Values(
        FaultCase{"SetupNotFound", Op::Setup, Unplugged, kWrite},
        FaultCase{"SetupOpenRefused", Op::Setup, Refused, kWrite},
        FaultCase{"SetupCommandWrite", Op::Setup, Transfer(1), kWrite},
        FaultCase{"SetupRecordWrite", Op::Setup, Transfer(2), kWrite},
        FaultCase{"SetupEveryWrite", Op::Setup, [](SimFaults& f) { f.write = true; }, kWrite},
        FaultCase{"DownloadNotFound", Op::Download, Unplugged, nullptr},
        FaultCase{"DownloadOpenRefused", Op::Download, Refused, kConnect},
        FaultCase{"DownloadHeaderCommand", Op::Download, Transfer(1), kRead},
        FaultCase{"DownloadHeaderRead", Op::Download, [](SimFaults& f) { f.readHeader = true; },
                  kRead},
        FaultCase{"DownloadBlock1Command", Op::Download, Transfer(3), kRead},
        FaultCase{"DownloadBlock1Read", Op::Download, [](SimFaults& f) { f.readBlock = 1; }, kRead},
        FaultCase{"DownloadBlock2Command", Op::Download, Transfer(5), kRead},
        FaultCase{"DownloadBlock2Read", Op::Download, [](SimFaults& f) { f.readBlock = 2; }, kRead},
        FaultCase{"DownloadEventBlockCommand", Op::Download, Transfer(7), kRead},
        FaultCase{"DownloadEventBlockRead", Op::Download, [](SimFaults& f) { f.readBlock = 3; },
                  kRead},
        FaultCase{"DownloadBusy", Op::Download, [](SimFaults& f) { f.busy = true; }, kConnect},
        FaultCase{"DownloadDenied", Op::Download, [](SimFaults& f) { f.denied = true; }, kDenied},
        FaultCase{"DownloadLateHeader", Op::Download, [](SimFaults& f) { f.late = 1; }, kRead},
        FaultCase{"DownloadShortEventBlock", Op::Download, [](SimFaults& f) { f.shortBlock = 3; },
                  kRead},
        FaultCase{"SetupBusy", Op::Setup, [](SimFaults& f) { f.busy = true; }, kWrite},
        FaultCase{"LiveStartNotFound", Op::LiveStart, Unplugged, nullptr},
        FaultCase{"LiveStartOpenRefused", Op::LiveStart, Refused, kConnect},
        FaultCase{"LiveStartBusy", Op::LiveStart, [](SimFaults& f) { f.busy = true; }, kConnect},
        FaultCase{"LiveStartDenied", Op::LiveStart, [](SimFaults& f) { f.denied = true; }, kDenied},
        FaultCase{"LiveStartCommand", Op::LiveStart, Transfer(1), kRead},
        FaultCase{"LiveStartReply", Op::LiveStart, Transfer(2), kRead},
        FaultCase{"LiveTickCommand", Op::LiveTick, Transfer(5), kRead},
        FaultCase{"LiveTickReply", Op::LiveTick, [](SimFaults& f) { f.liveTick = 2; }, kRead},
        FaultCase{"LiveTickLate", Op::LiveTick, [](SimFaults& f) { f.late = 3; }, kRead},
        FaultCase{"SpectralStartNotFound", Op::SpectralStart, Unplugged, kConnect},
        FaultCase{"SpectralStartOpenRefused", Op::SpectralStart, Refused, kConnect},
        FaultCase{"SpectralStartCommand", Op::SpectralStart, Transfer(1), nullptr},
        FaultCase{"SpectralGoneBetweenCycles", Op::SpectralCycle, Unplugged, nullptr},
        FaultCase{"SpectralBlock1Command", Op::SpectralCycle, Transfer(2), kRead},
        FaultCase{"SpectralBlock4Read", Op::SpectralCycle, [](SimFaults& f) { f.readBlock = 4; },
                  kRead},
        FaultCase{"SpectralBlock7Command", Op::SpectralCycle, Transfer(14), kRead},
        FaultCase{"SpectralBlock7Read", Op::SpectralCycle, [](SimFaults& f) { f.readBlock = 7; },
                  kRead},
        FaultCase{"SpectralShortBlock3", Op::SpectralCycle, [](SimFaults& f) { f.shortBlock = 3; },
                  kRead}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// What a firmware does that is not a failure, or is one only once: a reply padded
// to whole packets is cut to its count, and a reply that came after its read gave
// up is drained instead of being taken for the next answer.
TEST_F(LinkFixture, PaddedRepliesAreCutAndLateRepliesDrained) {
    SetMemory(504, 2, false);
    ASSERT_TRUE(Download());
    const MeasurementRecord clean = doc.record();

    sim.faults().overflowAll = true;
    ASSERT_TRUE(Download());
    EXPECT_TRUE(SameRecord(doc.record(), clean)) << "padding never reaches the record";
    EXPECT_TRUE(prompts.log.empty());
    sim.faults().overflowAll = false;

    // Block 1 (reply 2) misses its read: the download fails, the stale block is
    // drained, and the next download reads every block in its place.
    sim.faults().late = 2;
    EXPECT_FALSE(Download());
    EXPECT_EQ(link.lastError(), "LIBUSB_ERROR_TIMEOUT");
    EXPECT_EQ(sim.pendingBytes(), 0u);
    sim.faults().late = 0;
    ASSERT_TRUE(Download());
    EXPECT_TRUE(SameRecord(doc.record(), clean));
    EXPECT_TRUE(link.lastError().empty());
}

TEST_F(LinkFixture, DeniedAccessIsToldOnceAndClearedWhenTheLoggerOpens) {
    std::vector<bool> told;
    sim.accessNotice().changed = [&](bool denied) { told.push_back(denied); };
    sim.faults().denied = true;
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_FALSE(link.ProbeLogger());
    }
    EXPECT_TRUE(link.accessDenied());
    sim.faults().denied = false;
    EXPECT_TRUE(link.ProbeLogger());
    EXPECT_FALSE(link.accessDenied());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace quiver::test
