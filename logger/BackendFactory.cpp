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
    int IdentificationString(std::uint32_t, std::string&) override { return 1; }
    int Open(std::uint32_t, std::int32_t& handle) override {
        handle = -1;
        return 1;
    }
    void Close(std::int32_t) override {}
    int Read(std::int32_t, std::uint8_t*, std::uint32_t, std::uint32_t& done,
             std::uint32_t) override {
        done = 0;
        return 1;
    }
    int Write(std::int32_t, const std::uint8_t*, std::uint32_t, std::uint32_t& done,
              std::uint32_t) override {
        done = 0;
        return 1;
    }
};

} // namespace

std::unique_ptr<IUsbBackend> MakeUsbBackend(const BackendOptions& options, QString* error) {
    auto setError = [error](const QString& text) {
        if (error != nullptr) {
            *error = text;
        }
    };
    if (options.simulate) {
        SimFaults faults;
        QString parseError;
        if (!ParseSimFaults(options.simFaults, faults, parseError)) {
            setError(parseError);
            return nullptr;
        }
        auto logger = std::make_unique<CSimulatedLogger>(options.simStateFile);
        logger->faults() = faults;
        return logger;
    }
    if (!options.simFaults.isEmpty() || !options.simStateFile.isEmpty()) {
        setError(QStringLiteral("faults and a state file apply only to the simulated logger"));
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
