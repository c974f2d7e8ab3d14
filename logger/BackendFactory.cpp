#include "logger/BackendFactory.h"

#include "logger/LibUsbBackend.h"
#include "logger/SimulatedLogger.h"

namespace quiver {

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

} // namespace quiver
