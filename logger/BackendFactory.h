#pragma once
// The one USB backend of the program: the window build and the command-line tool
// both make it here, and every CLoggerLink shares it (so a simulated logger's
// state is the same for all of them).
#include "logger/UsbBackend.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace quiver {

struct BackendOptions {
    bool simulate = false; // the simulated logger instead of libusb
    QString simStateFile;  // where the simulated logger keeps its setup; empty: nowhere
    QString simFaults;     // fault list, see ParseSimFaults in SimulatedLogger.h
    QString simLatency;    // "real": transfers take a full-speed bus's time; empty or
                           // "instant": the simulated logger answers at once
    QString simSeed;       // the seed of its noise and captures, a whole number; empty: 1
    QString simMemory;     // the samples its recording holds; empty: 600
    QString simEvents;     // the free-fall events its recording holds; empty: 3
};

// The latency, the seed and the recording's size of the simulated logger, from
// their texts in BackendOptions; false with `error` set when one cannot be used.
struct SimOptions {
    bool realLatency = false;
    std::uint32_t seed = 1;
    int memorySamples = -1; // -1: the simulated logger's default
    int events = -1;
};
// The most samples a logger's memory holds: 65,535 blocks of 252 bytes of
// 6-byte records (Motion Detection's 9-byte records hold 1,834,980).
inline constexpr int kMaxSimMemorySamples = 2752470;
inline constexpr int kMaxSimEvents = 65535;
bool ParseSimOptions(const BackendOptions& options, SimOptions& sim, QString& error);

// Nothing, with `error` set, when the fault list cannot be parsed or libusb
// cannot start.
std::unique_ptr<IUsbBackend> MakeUsbBackend(const BackendOptions& options,
                                            QString* error = nullptr);

// Stands in when libusb cannot start: no logger is ever found, so every logger
// command reports its usual connection failure.
std::unique_ptr<IUsbBackend> MakeStandInBackend();

} // namespace quiver
