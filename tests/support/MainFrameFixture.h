#pragma once
// The main window built offscreen with the simulated logger, scripted prompts,
// a fixed clock and a settings file of its own, shared by the frame's tests.
#include "app/AcquisitionWindows.h"
#include "app/MainFrame.h"
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "logger/BackendFactory.h"
#include "support/RecordFixtures.h"

#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace quiver::test {

inline const QString kSaveQuestion =
    QStringLiteral("Do you want to save the existing graph data before continuing?");
inline const QString kCloseQuestion =
    QStringLiteral("Do you want to save the data before closing?");

// A real-time record of `n` samples read at 500 ms, started 5 March 2026 10:11:10.
inline MeasurementRecord LiveRecord(int n) {
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i) {
        const double v = (i % 7) / 100.0;
        samples.push_back({v, -v, 1.0, 1.0 + v});
    }
    MeasurementRecord r = MakeRecord(500, {2026, 3, 5, 10, 11, 10}, std::move(samples));
    r.isRealTime = 1;
    return r;
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(dir.isValid());
        BackendOptions options;
        options.simulate = true;
        usb = MakeUsbBackend(options);
        ASSERT_NE(usb, nullptr);
        frame = std::make_unique<CMainFrame>(prompts, clock, *usb, SettingsPath());
        // No dialog may block a test.
        frame->acquisition().SetModalRunner([](QDialog&) {});
        frame->resize(1000, 700);
    }

    QString SettingsPath() const { return dir.filePath(QStringLiteral("QUIVERSCOPERECORDER.ini")); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Shows a record as an acquisition leaves it: unsaved, prompts armed.
    void ShowAcquisition(int n) {
        frame->doc().ReplaceRecord(LiveRecord(n));
        frame->flags().unsavedAcquisition = true;
        frame->flags().openPromptArmed = true;
        frame->flags().downloadPromptArmed = true;
        frame->RefreshCommandStates();
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    FixedClock clock{1747577229}; // 18 May 2025 14:07:09 UTC
    std::unique_ptr<IUsbBackend> usb;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace quiver::test
