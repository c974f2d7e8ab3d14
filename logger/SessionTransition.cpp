#include "logger/SessionTransition.h"

namespace quiver {

namespace {

using S = SessionState;
using E = SessionEvent;
using F = SessionEffect;

constexpr SessionStep Stay(S state) {
    return {state, F::None};
}

} // namespace

SessionStep SessionTransition(SessionState state, SessionEvent event) {
    // Closing the owner wins in every state but its own.
    if (event == E::Close) {
        return state == S::Closing ? Stay(S::Closing) : SessionStep{S::Closing, F::Release};
    }
    switch (state) {
    case S::Idle:
        switch (event) {
        case E::Download:
            return {S::Downloading, F::PostDownload};
        case E::StartLive:
            return {S::ConnectingLive, F::PostLiveStart};
        case E::StartSpectral:
            return {S::ConnectingSpectral, F::PostSpectralStart};
        case E::Stop:
            // Nothing runs: the record shown is still ended and stored.
            return {S::Idle, F::StopReading};
        default:
            return Stay(state);
        }
    case S::Downloading:
        switch (event) {
        case E::Cancel:
            return {S::Cancelling, F::RaiseCancel};
        case E::Back:
            return {S::Idle, F::TakeDownload};
        default:
            return Stay(state);
        }
    case S::Cancelling:
    case S::Dropping:
        return event == E::Back ? SessionStep{S::Idle, F::Drop} : Stay(state);
    case S::ConnectingLive:
    case S::ConnectingSpectral:
        switch (event) {
        case E::Stop:
            // The start is dropped when it comes back: nothing changes meanwhile.
            return {S::Dropping, F::None};
        case E::Back:
            return state == S::ConnectingLive ? SessionStep{S::Live, F::TakeLiveStart}
                                              : SessionStep{S::SpectralFirst, F::TakeSpectralStart};
        default:
            return Stay(state);
        }
    case S::Live:
        switch (event) {
        case E::Timer:
            return {S::LiveExchange, F::PostTick};
        case E::Stop:
            return {S::Idle, F::StopReading};
        case E::Ended:
            return Stay(S::Idle);
        default:
            return Stay(state);
        }
    case S::LiveExchange:
        switch (event) {
        case E::Back:
            return {S::Live, F::TakeTick};
        case E::Stop:
            // The samples so far are kept; the one on its way is dropped.
            return {S::Dropping, F::StopReading};
        default:
            return Stay(state); // a tick due meanwhile is skipped
        }
    case S::SpectralFirst:
    case S::SpectralRepeating:
        switch (event) {
        case E::Timer:
            return {S::SpectralExchange, F::PostCapture};
        case E::Stop:
            return {S::SpectralStopping, F::StopReading};
        case E::Cancel:
            // The loading window's Cancel is Stop Reading during the first cycle.
            return state == S::SpectralFirst ? SessionStep{S::SpectralStopping, F::StopReading}
                                             : Stay(state);
        case E::Ended:
            return Stay(S::Idle);
        default:
            return Stay(state);
        }
    case S::SpectralExchange:
        switch (event) {
        case E::Back:
            return {S::SpectralRepeating, F::TakeCapture};
        case E::Stop:
            return {S::SpectralStoppingExchange, F::StopReading};
        default:
            return Stay(state);
        }
    case S::SpectralStoppingExchange:
        return event == E::Back ? SessionStep{S::SpectralStopping, F::TakeCapture} : Stay(state);
    case S::SpectralStopping:
        switch (event) {
        case E::Timer:
            return {S::Idle, F::EndSpectral};
        case E::Ended:
            return Stay(S::Idle);
        default:
            return Stay(state);
        }
    case S::Closing:
        return Stay(state);
    }
    return Stay(state);
}

const char* SessionStateName(SessionState state) {
    switch (state) {
    case S::Idle:
        return "Idle";
    case S::Downloading:
        return "Downloading";
    case S::Cancelling:
        return "Cancelling";
    case S::ConnectingLive:
        return "ConnectingLive";
    case S::ConnectingSpectral:
        return "ConnectingSpectral";
    case S::Dropping:
        return "Dropping";
    case S::Live:
        return "Live";
    case S::LiveExchange:
        return "LiveExchange";
    case S::SpectralFirst:
        return "SpectralFirst";
    case S::SpectralRepeating:
        return "SpectralRepeating";
    case S::SpectralExchange:
        return "SpectralExchange";
    case S::SpectralStopping:
        return "SpectralStopping";
    case S::SpectralStoppingExchange:
        return "SpectralStoppingExchange";
    case S::Closing:
        return "Closing";
    }
    return "?";
}

const char* SessionEventName(SessionEvent event) {
    switch (event) {
    case E::Download:
        return "Download";
    case E::StartLive:
        return "StartLive";
    case E::StartSpectral:
        return "StartSpectral";
    case E::Timer:
        return "Timer";
    case E::Stop:
        return "Stop";
    case E::Cancel:
        return "Cancel";
    case E::Back:
        return "Back";
    case E::Ended:
        return "Ended";
    case E::Close:
        return "Close";
    }
    return "?";
}

} // namespace quiver
