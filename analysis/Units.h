#pragma once
// The units of the vibration analysis: acceleration in g or m/s² (1 g =
// 9.80665 m/s², exact by definition), velocity in mm/s, displacement in µm.
#include <string_view>

namespace quiver {

// Standard gravity in m/s² per g.
inline constexpr double kStandardGravity = 9.80665;

enum class AccelerationUnit {
    G,                     // g
    MetersPerSecondSquared // m/s²
};

// The value of 1 g in `unit`.
constexpr double PerG(AccelerationUnit unit) {
    return unit == AccelerationUnit::G ? 1.0 : kStandardGravity;
}

// The value of 1 `unit` in m/s².
constexpr double MetersPerSecondSquaredPer(AccelerationUnit unit) {
    return unit == AccelerationUnit::G ? kStandardGravity : 1.0;
}

// The short ASCII name of a unit: "g", "m/s2".
constexpr std::string_view UnitName(AccelerationUnit unit) {
    return unit == AccelerationUnit::G ? "g" : "m/s2";
}

} // namespace quiver
