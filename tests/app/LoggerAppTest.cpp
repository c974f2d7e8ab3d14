#include "app/LoggerApp.h"
#include "base/NativePath.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace quiver {
namespace {

TEST(LoggerAppTest, CommandLineTakesSimulateAndOneDocument) {
    const struct {
        QStringList arguments;
        bool simulate;
        const char* document;
        bool error;
    } cases[] = {
        {{"quiverscope-recorder"}, false, "", false},
        {{"quiverscope-recorder", "--simulate"}, true, "", false},
        {{"quiverscope-recorder", "run 1.Quiver", "--simulate"}, true, "run 1.Quiver", false},
        {{"quiverscope-recorder", "a.Quiver", "b.Quiver"}, false, "", true},
        {{"quiverscope-recorder", "--bogus"}, false, "", true},
        {{"quiverscope-recorder", "--simulate", "--sim-fault", "read-block:2", "--sim-latency",
          "real", "--sim-seed", "7", "--sim-state", "s.state"},
         true,
         "",
         false},
        {{"quiverscope-recorder", "--sim-fault", "write"}, false, "", true},
        {{"quiverscope-recorder", "--simulate", "--sim-fault", "nonsense"}, false, "", true},
        {{"quiverscope-recorder", "--simulate", "--sim-latency", "slow"}, false, "", true},
        {{"quiverscope-recorder", "--simulate", "--sim-seed", "-3"}, false, "", true},
        {{"quiverscope-recorder", "--simulate", "--sim-memory", "2752470", "--sim-events", "0"},
         true,
         "",
         false},
        {{"quiverscope-recorder", "--simulate", "--sim-memory", "2752471"}, false, "", true},
        {{"quiverscope-recorder", "--simulate", "--sim-events", "65536"}, false, "", true},
        {{"quiverscope-recorder", "--sim-memory", "10"}, false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        const AppOptions options = ParseAppArguments(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(!options.error.isEmpty(), c.error) << shown;
        if (!c.error) {
            EXPECT_EQ(options.simulate, c.simulate) << shown;
            EXPECT_EQ(options.document, QString::fromUtf8(c.document)) << shown;
        }
    }
    // A name that is not UTF-8 comes through with its bytes (main decodes argv
    // without loss), so the document opens under its own name.
    const QString latin1 = PathFromNative(QByteArray("lat\xe9.Quiver"));
    const AppOptions named = ParseAppArguments({"quiverscope-recorder", latin1});
    EXPECT_TRUE(named.error.isEmpty());
    EXPECT_EQ(NativeFromPath(named.document), QByteArray("lat\xe9.Quiver"));

    const AppOptions sim = ParseAppArguments(cases[5].arguments);
    EXPECT_EQ(sim.simFaults, "read-block:2");
    EXPECT_EQ(sim.simLatency, "real");
    EXPECT_EQ(sim.simSeed, "7");
    EXPECT_EQ(sim.simStateFile, "s.state");
}

TEST(LoggerAppTest, LookIsFusionWithItsStandardPalette) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    CLoggerApp::SetLook(*app);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QApplication::style()->standardPalette().color(QPalette::Window));
}

} // namespace
} // namespace quiver
