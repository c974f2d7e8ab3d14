#pragma once
// The one USB backend of the program: the window build and the command-line tool
// both make it here, and every CLoggerLink shares it (so a simulated logger's
// state is the same for all of them).
#include "logger/UsbBackend.h"

#include <QString>

#include <memory>

namespace quiver {

struct BackendOptions {
    bool simulate = false; // the simulated logger instead of libusb
    QString simStateFile;  // where the simulated logger keeps its setup; empty: nowhere
    QString simFaults;     // fault list, see ParseSimFaults in SimulatedLogger.h
};

// Nothing, with `error` set, when the fault list cannot be parsed or libusb
// cannot start.
std::unique_ptr<IUsbBackend> MakeUsbBackend(const BackendOptions& options,
                                            QString* error = nullptr);

// Stands in when libusb cannot start: no logger is ever found, so every logger
// command reports its usual connection failure.
std::unique_ptr<IUsbBackend> MakeStandInBackend();

} // namespace quiver
