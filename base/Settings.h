#pragma once
// The values of the settings file QUIVERSCOPERECORDER.ini, held in plain structs:
// read once at start, written once at close (see SettingsFile.h for the file).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quiver {

// Indices into ColorSettings::index.
enum ColorRole { kColorBackground = 0, kColorX, kColorY, kColorZ, kColorVectorSum, kColorGrid };

struct ColorSettings {
    // BGColor, XColor, YColor, ZColor, VColor, GRIDColor.
    std::array<std::uint8_t, 6> index{13, 0, 3, 5, 1, 2};
};

// The seven view options, in the file's order VIEW1 to VIEW7.
struct ViewOptions {
    std::uint8_t showX = 1;          // VIEW1 "X Value"
    std::uint8_t showY = 1;          // VIEW2 "Y Value"
    std::uint8_t showZ = 1;          // VIEW3 "Z Value"
    std::uint8_t markPoints = 0;     // VIEW4 "Mark Points"
    std::uint8_t verticalAxis = 1;   // VIEW5 "Vertical Axis"
    std::uint8_t horizontalAxis = 1; // VIEW6 "Horizontal Axis"
    std::uint8_t showVectorSum = 1;  // VIEW7 "Vector Sum Value"
};

// A window's place on the screen: its frame's top left corner and its size.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Valid() const { return width > 0 && height > 0; }
};

// Ours: the choices of the Analysis window ([AnalysisWindow], beside Place),
// written once the window has been opened.
struct AnalysisChoices {
    bool known = false;        // read from the file or set by the window
    int show = 0;              // Show: 0 amplitude, 1 density, 2 difference
    int window = 1;            // Window: 0 rectangular, 1 Hann, 2 flat-top
    int units = 0;             // Units: 0 g, 1 m/s²
    bool logFrequency = false; // LogFrequency
    bool logLevel = true;      // LogLevel
    bool harmonics = false;    // Harmonics
    double bandLowHz = 0.0;    // BandLow (0 with BandHigh 0: the default band)
    double bandHighHz = 0.0;   // BandHigh
    int segment = 0;           // Segment: points, 0 for the default
    double overlap = 0.5;      // Overlap: a fraction in [0, 1)
    double highPassHz = 0.0;   // HighPass: the corner in Hz, 0 for none
    bool visibleRange = false; // VisibleRange
    int page = 0;              // Page: the page shown
};

struct Settings {
    // Bytes 6 to 20 of the stored setup record (LOGGERINFOR1 to LOGGERINFOR15);
    // setupBytes[n - 1] is key n, i.e. record byte n + 5.
    std::array<std::uint8_t, 15> setupBytes{200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0};
    ColorSettings colors;
    int rtSampIndex = 2;                // RTSAMP
    std::string rtSampPoints = "10000"; // RTSAMPPONT, the text as typed
    ViewOptions view;
    double axisLow = -20.0; // Y TEMPLOW
    double axisHigh = 20.0; // Y TEMPHI
    // Ours: "Keep full-resolution readings in documents" ([FullResolution]
    // KeepReadings); off, Save writes the classic form.
    bool keepReadings = true;
    // Ours: where the Analysis window was last ([AnalysisWindow] Place, "x,y,w,h");
    // not Valid until it was first shown.
    WindowPlace analysisWindow;
    AnalysisChoices analysisChoices;

    // Our own section [Export], written only once a choice was
    // made: VisibleRange=1 exports the samples of the visible range, 0 all of
    // them.
    std::optional<bool> exportVisibleRange;
    // Also there: Folder, the folder of the last export (local 8-bit bytes;
    // empty until one was written); Units, "g" or "m/s2", the CSV unit last
    // chosen; WhiteBand=1 when the pictures keep the white band above the plot.
    std::string exportFolder;
    std::optional<std::string> exportUnits;
    std::optional<bool> exportWhiteBand;

    // Our own section [Verdicts]: the Analysis window's standard and its
    // parameters, as texts by key (Standard, Class, Line, Exposure, Baseline,
    // AxisK, Profile); written only for the keys chosen.
    std::map<std::string, std::string> verdicts;

    // Ours: the Instrument menu's "Free-Fall Detection" ([Logger]
    // FreeFallDetection, written once chosen): the free-fall detection bit
    // (recordFlags bit 1) the next setup write carries. Unset, the stored
    // setup's bit stands.
    std::optional<bool> freeFallDetection;
};

} // namespace quiver
