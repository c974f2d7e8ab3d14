#pragma once
// Which spectrum a plot or an export shows. No widgets.

namespace quiver {

enum class SpectrumKind {
    Amplitude, // peak amplitude per bin, in the unit
    Density,   // power spectral density, in the unit squared per Hz
};

} // namespace quiver
