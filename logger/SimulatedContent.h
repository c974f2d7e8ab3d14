#pragma once
// What the simulated logger holds and answers: a signal of tones and noise, the
// recording in its memory and the 256 Hz captures, all deterministic from a seed
// so that tests can repeat them.
//
// The signal: gravity on Z, slow sways on X and Y, tones of 16 Hz on X, 40 Hz on
// Y and 100 Hz on Z that a capture resolves, a tone on Y drifting slowly around
// 65 Hz from one capture to the next, and ±12 mg of noise. Every tone has its own
// phase and no slow tone divides a whole minute, so that a recording sampled at
// 20 s or 2 min does not land on the zeros of every tone.
#include "document/MeasurementHeader.h"
#include "logger/Protocol.h"

#include <cstdint>
#include <ctime>
#include <vector>

namespace quiver {

struct SimTone {
    int axis = 0;             // 0 X, 1 Y, 2 Z
    double frequencyHz = 0.0; // cycles per second
    double amplitudeMg = 0.0;
    double phase = 0.0; // radians at t = 0
};

class CSimSignal {
public:
    CSimSignal();

    std::vector<SimTone> tones;
    std::uint32_t seed = 1;

    // The signal at time t seconds (mg); `stream` picks one of the independent
    // noise sequences of the seed.
    ReadingMg At(double t, std::uint32_t stream) const;
    // The extra tone of capture `capture`: its frequency drifts by a few Hz over
    // some hundred captures.
    static double DriftingToneHz(std::uint32_t capture);
};

// A recording in the logger's memory: the header as the logger sends it
// (sampleCount = byte length of the sample records) and the bytes.
struct SimRecording {
    MeasurementHeader header;
    std::vector<std::uint8_t> sampleBytes;
    std::vector<std::uint8_t> eventBytes;
};

// The recording made with `setup`: `samples` samples at its interval (9-byte
// records with gaps between bursts of 40 in Motion Detection mode) and `events`
// free-fall events spread over it. It starts at the setup's start time, or
// earlier when it would otherwise not have ended by `now`: it always ends at or
// before `now`, and its events lie inside it.
SimRecording MakeRecording(const MeasurementHeader& setup, const CSimSignal& signal, int samples,
                           int events, std::time_t now);

// The kSpectralBytes bytes of capture number `capture` (X, Y, Z records): each
// starts at a new moment of the signal, with its own noise and the drifting tone
// where it has drifted to. `script` replaces the signal where it has readings.
std::vector<std::uint8_t> MakeCapture(const CSimSignal& signal, std::uint32_t capture,
                                      const std::vector<ReadingMg>& script);

// The interval of a setup's rateCode in seconds.
double IntervalSeconds(std::uint16_t rateCode);

// A small deterministic hash, for the noise and the capture phases.
std::uint32_t SimMix(std::uint32_t a, std::uint32_t b);

} // namespace quiver
