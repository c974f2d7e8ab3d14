#include "logger/BackendFactory.h"

#include "logger/LibUsbBackend.h"
#include "logger/SimulatedLogger.h"

namespace quiver {

namespace {

// No device on the bus; opening and every transfer fail.
class CNoUsbBackend : public IUsbBackend {
public:
    int DeviceCount(std::uint32_t& count) override {
        count = 0;
        return 0;
    }
    int DeviceStrings(std::uint32_t, UsbDeviceStrings&) override { return kUsbErrorNotFound; }
    int Open(std::uint32_t, std::int32_t& handle) override {
        handle = -1;
        return kUsbErrorNoDevice;
    }
    void Close(std::int32_t) override {}
    int MaxPacketSize(std::int32_t, std::uint32_t& size) override {
        size = 0;
        return kUsbErrorNoDevice;
    }
    int Read(std::int32_t, std::uint8_t*, std::uint32_t, std::uint32_t& done,
             std::uint32_t) override {
        done = 0;
        return kUsbErrorNoDevice;
    }
    int Write(std::int32_t, const std::uint8_t*, std::uint32_t, std::uint32_t& done,
              std::uint32_t) override {
        done = 0;
        return kUsbErrorNoDevice;
    }
};

} // namespace

bool ParseSimOptions(const BackendOptions& options, SimOptions& sim, QString& error) {
    SimOptions parsed;
    if (options.simLatency == QLatin1String("real")) {
        parsed.realLatency = true;
    } else if (!options.simLatency.isEmpty() && options.simLatency != QLatin1String("instant")) {
        error = QStringLiteral("--sim-latency takes real or instant");
        return false;
    }
    if (!options.simSeed.isEmpty()) {
        bool ok = false;
        const qulonglong seed = options.simSeed.toULongLong(&ok);
        if (!ok || seed > 0xFFFFFFFFull) {
            error = QStringLiteral("--sim-seed takes a whole number from 0 to 4294967295");
            return false;
        }
        parsed.seed = static_cast<std::uint32_t>(seed);
    }
    auto count = [&error](const QString& text, int most, const char* option, int& value) {
        if (text.isEmpty()) {
            return true;
        }
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok || n < 0 || n > most) {
            error = QStringLiteral("%1 takes a whole number from 0 to %2")
                        .arg(QString::fromLatin1(option))
                        .arg(most);
            return false;
        }
        value = static_cast<int>(n);
        return true;
    };
    if (!count(options.simMemory, kMaxSimMemorySamples, "--sim-memory", parsed.memorySamples) ||
        !count(options.simEvents, kMaxSimEvents, "--sim-events", parsed.events)) {
        return false;
    }
    sim = parsed;
    return true;
}

std::unique_ptr<IUsbBackend> MakeUsbBackend(const BackendOptions& options, QString* error) {
    auto setError = [error](const QString& text) {
        if (error != nullptr) {
            *error = text;
        }
    };
    if (options.simulate) {
        SimFaults faults;
        SimOptions sim;
        QString parseError;
        if (!ParseSimFaults(options.simFaults, faults, parseError) ||
            !ParseSimOptions(options, sim, parseError)) {
            setError(parseError);
            return nullptr;
        }
        auto logger = std::make_unique<CSimulatedLogger>(options.simStateFile);
        logger->faults() = faults;
        logger->SetRealLatency(sim.realLatency);
        logger->SetSeed(sim.seed);
        if (sim.memorySamples >= 0) {
            logger->samplesPerRecording = sim.memorySamples;
        }
        if (sim.events >= 0) {
            logger->eventsPerRecording = sim.events;
        }
        return logger;
    }
    if (!options.simFaults.isEmpty() || !options.simStateFile.isEmpty() ||
        !options.simLatency.isEmpty() || !options.simSeed.isEmpty() ||
        !options.simMemory.isEmpty() || !options.simEvents.isEmpty()) {
        setError(QStringLiteral("the --sim options apply only to the simulated logger"));
        return nullptr;
    }
    auto usb = std::make_unique<CLibUsbBackend>();
    if (!usb->IsReady()) {
        setError(QStringLiteral("libusb could not be initialised"));
        return nullptr;
    }
    return usb;
}

std::unique_ptr<IUsbBackend> MakeStandInBackend() {
    return std::make_unique<CNoUsbBackend>();
}

} // namespace quiver
