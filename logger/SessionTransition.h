#pragma once
// The acquisition session's states, events and effects, and the one table of
// what an event does in each state (SessionTransition), so that the behaviour
// can be read and tested without a logger. CAcquisitionSession
// (logger/AcquisitionSession.h) fires the events and carries out the effects.

namespace quiver {

enum class SessionState {
    Idle,                     // nothing runs; the link is closed
    Downloading,              // a download's transfer is on the link thread
    Cancelling,               // a cancelled download's exchange in hand is still on its way
    ConnectingLive,           // a live reading's start is on the link thread
    ConnectingSpectral,       // a spectral reading's probe and capture command are
    Dropping,                 // stopped while a start or a tick was on its way
    Live,                     // a live reading waits for its next tick
    LiveExchange,             // a live tick is on the link thread
    SpectralFirst,            // the first cycle of a spectral reading (the loading window)
    SpectralRepeating,        // a spectral reading waits for its next cycle
    SpectralExchange,         // a capture is on the link thread
    SpectralStopping,         // stopped: the next cycle ends the reading
    SpectralStoppingExchange, // stopped while a capture was on its way: it is still taken in
    Closing                   // the owner is going: everything is let go
};

enum class SessionEvent {
    Download,      // the download dialog's Download
    StartLive,     // the run dialog's RUN
    StartSpectral, // Spectral Reading
    Timer,         // the live or the spectral timer fell due
    Stop,          // Stop Reading
    Cancel,        // the loading window's Cancel (Ctrl+C in the command-line tool)
    Back,          // the exchange on the link thread came back
    Ended,         // the finish of what came back ended the acquisition
    Close          // the owner closes
};

enum class SessionEffect {
    None,              // the event changes nothing in this state
    PostDownload,      // the download's transfer goes to the link thread
    PostLiveStart,     // the live start's exchange goes to the link thread
    PostSpectralStart, // the probe and the capture command go to the link thread
    PostTick,          // one live tick goes to the link thread
    PostCapture,       // the loading window closes; one capture goes to the link thread
    TakeDownload,      // the memory is decoded into the document, or the failure told
    TakeLiveStart,     // the first sample is installed, or the failure told
    TakeSpectralStart, // the reading runs, or the connecting failure is told
    TakeTick,          // the sample is appended, or the failure told
    TakeCapture,       // the capture replaces the record and joins the capture history
    RaiseCancel,       // the download stops after the block in hand; its bar closes now
    StopReading,       // the reading ends: the record is kept and stored
    EndSpectral,       // the link closes and the spectral reading is over
    Drop,              // what came back is dropped and the link closed
    Release            // every timer stops, the link closes, nothing more is taken in
};

struct SessionStep {
    SessionState next;
    SessionEffect effect;
};

// The transition table: what `event` does in `state`. Every pair has an answer;
// events that mean nothing in a state leave it with SessionEffect::None.
SessionStep SessionTransition(SessionState state, SessionEvent event);
const char* SessionStateName(SessionState state);
const char* SessionEventName(SessionEvent event);

} // namespace quiver
