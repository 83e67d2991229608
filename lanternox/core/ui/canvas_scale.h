#pragma once

#include <cmath>
#include <concepts>

namespace lanternox {

// A zoom factor of a canvas. Pages zoom by halving and doubling it in place, and those in-place
// operations keep it within what cairo can still draw usefully (1/64 to 128); anywhere else it
// reads as a plain number, so `scale * 2` may leave that range.
class CanvasScale {
public:
    static constexpr double MIN = 0.015625;
    static constexpr double MAX = 128.0;

    constexpr CanvasScale(double value = 1.0) : factor(clamp(value)) {}  // NOLINT: converts like a number

    constexpr operator double() const { return factor; }  // NOLINT: reads like a number
    constexpr double value() const { return factor; }

    template <typename N>
    requires std::convertible_to<N, double>
    constexpr CanvasScale& operator*=(N operand) { return *this = CanvasScale(factor * static_cast<double>(operand)); }
    template <typename N>
    requires std::convertible_to<N, double>
    constexpr CanvasScale& operator/=(N operand) { return *this = CanvasScale(factor / static_cast<double>(operand)); }
    template <typename N>
    requires std::convertible_to<N, double>
    constexpr CanvasScale& operator+=(N operand) { return *this = CanvasScale(factor + static_cast<double>(operand)); }
    template <typename N>
    requires std::convertible_to<N, double>
    constexpr CanvasScale& operator-=(N operand) { return *this = CanvasScale(factor - static_cast<double>(operand)); }
    // In-place division whose quotient is taken down to the next whole number.
    template <typename N>
    requires std::convertible_to<N, double> CanvasScale& floor_divide(N operand) {
        return *this = CanvasScale(std::floor(factor / static_cast<double>(operand)));
    }

private:
    // NaN is kept out as well: it would otherwise survive every comparison.
    static constexpr double clamp(double x) {
        if (x > MAX) return MAX;
        if (!(x >= MIN)) return MIN;
        return x;
    }

    double factor;
};

}  // namespace lanternox
