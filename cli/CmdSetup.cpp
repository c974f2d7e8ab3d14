// quiverscope-cli setup [options]: writes a setup record to the logger, built by
// the setup dialog's rules from the stored setup of the settings file and the
// options given, and stores it back into the settings file.
#include "base/NumberFormat.h"
#include "base/SettingsFile.h"
#include "cli/LoggerCli.h"
#include "logger/DialogRules.h"
#include "logger/SetupRecord.h"

#include <climits>
#include <cstdio>

namespace quiver {

namespace {

constexpr const char* kName = "setup";

bool ParseWhole(const QString& text, int low, int high, int& out) {
    std::int64_t value = 0;
    if (!ParseInt(text.toStdString(), value) || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

int RunSetup(const CliArgs& parsed) {
    int status = kExitOk;
    if (!CheckLoggerPositionals(kName, parsed, 0, "setup takes options only", status)) {
        return status;
    }

    Settings settings = LoadSettings();
    const MeasurementHeader stored = SetupFromStored(settings.setupBytes);
    SetupChoices choices = ChoicesOfSetup(stored);
    auto has = [&](const char* option) { return parsed.values.count(QLatin1String(option)) != 0; };
    auto value = [&](const char* option) { return parsed.Value(QLatin1String(option)); };

    // The unit applies first, as a change of the dialog's unit list would.
    if (has("--unit")) {
        const QStringList units = {"ms", "s", "min", "h"};
        const int unit = static_cast<int>(units.indexOf(value("--unit")));
        if (unit < 0) {
            return UsageError(kName, QStringLiteral("--unit takes ms, s, min or h"));
        }
        choices.unit = unit;
        choices.rateValue = RateValueAfterUnitChange(unit, choices.rateValue);
    }
    if (has("--rate")) {
        int rate = 0;
        if (!ParseWhole(value("--rate"), INT_MIN, INT_MAX, rate)) {
            return UsageError(kName, QStringLiteral("--rate takes a whole number"));
        }
        choices.rateValue = ClampRateValue(choices.unit, rate);
    }
    if (!SetupRateAccepted(choices.unit, choices.rateValue)) {
        std::fprintf(stderr, "%s\n", kRateTooLowText);
        return kExitUsage;
    }
    if (has("--led")) {
        int led = 0;
        if (!ParseWhole(value("--led"), 0, 30, led) ||
            (led != 0 && led != 10 && led != 20 && led != 30)) {
            return UsageError(kName, QStringLiteral("--led takes 10, 20, 30 or 0"));
        }
        choices.ledCycle = static_cast<std::uint8_t>(led);
    }
    if (has("--mode")) {
        if (value("--mode") == QLatin1String("normal")) {
            choices.motionDetection = false;
            choices.thresholdIndex = {-1, -1, -1};
        } else if (value("--mode") == QLatin1String("motion")) {
            choices.motionDetection = true;
            choices.thresholdIndex = {stored.thresholdX - 1, stored.thresholdY - 1,
                                      stored.thresholdZ - 1};
        } else {
            return UsageError(kName, QStringLiteral("--mode takes normal or motion"));
        }
    }
    if (has("--thresholds")) {
        if (!choices.motionDetection) {
            return UsageError(kName, QStringLiteral("--thresholds apply to --mode motion only"));
        }
        const QStringList parts = value("--thresholds").split(QLatin1Char(','));
        if (parts.size() != 3) {
            return UsageError(kName, QStringLiteral("--thresholds takes X,Y,Z in g, 1 to 18 each"));
        }
        for (int axis = 0; axis < 3; ++axis) {
            int g = 0;
            if (!ParseWhole(parts[axis], 1, 18, g)) {
                return UsageError(kName,
                                  QStringLiteral("--thresholds takes X,Y,Z in g, 1 to 18 each"));
            }
            choices.thresholdIndex[axis] = g - 1;
        }
    }
    if (has("--start")) {
        if (value("--start") == QLatin1String("manual")) {
            choices.startMode = 0;
        } else if (value("--start") == QLatin1String("auto")) {
            choices.startMode = 1;
        } else {
            return UsageError(kName, QStringLiteral("--start takes manual or auto"));
        }
    }

    if (has("--free-fall")) {
        if (value("--free-fall") == QLatin1String("on")) {
            choices.freeFall = true;
        } else if (value("--free-fall") == QLatin1String("off")) {
            choices.freeFall = false;
        } else {
            return UsageError(kName, QStringLiteral("--free-fall takes on or off"));
        }
    }

    LoggerSession session;
    if (!session.Start(kName, parsed, status)) {
        return status;
    }
    SystemClock clock;
    const auto record = BuildSetupRecord(stored, choices, clock.Now());
    if (!record) {
        std::fprintf(stderr, "%s\n", kRateTooLowText);
        return kExitUsage;
    }
    // The stored setup follows what was prepared, whether or not the write then
    // succeeds, as in the window.
    settings.setupBytes = StoredBytesOf(*record);
    QString error;
    const bool saved = SaveSettings(settings, &error);
    if (!saved) {
        PrintError(error);
    }
    if (!session.acquisition().WriteSetup(*record)) {
        return session.LoggerFailed();
    }
    std::printf("%s\n", SetupDoneText(*record));
    // The logger is set up, but the settings file was not written.
    return saved ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "setup",
    .help = "Writes a setup to the logger. Options left out keep the stored setup of the settings "
            "file, which then holds the new one. --free-fall sets the setup's free-fall detection "
            "bit (flags bit 1), which asks the logger to record a free-fall event (its time) when "
            "it falls; whether a logger acts on it shows in its downloaded header (download "
            "reports the bit).",
    .options =
        std::vector<CliOption>{
            CliValue("--unit", "ms|s|min|h", "The unit of the sampling interval."),
            CliValue("--rate", "N", "The sampling interval in that unit."),
            CliValue("--led", "10|20|30|0", "The LED blink cycle in seconds (0 off)."),
            CliValue("--mode", "normal|motion", "Normal recording or Motion Detection."),
            CliValue("--thresholds", "X,Y,Z", "The Motion Detection thresholds per axis."),
            CliValue("--start", "manual|auto", "How the recording starts."),
            CliValue(
                "--free-fall", "on|off",
                "The free-fall detection bit: the logger records the time of each free fall.")} +
        LoggerCliOptions(),
    .run = &RunSetup,
});

} // namespace quiver
