/*
 * Turns each animatable value into an array of doubles and back, so that TarrowAnimatedValue can
 * run one motion per number. The general template is only declared, so a type without a
 * specialisation fails to compile. In each one, join must take the parts in the order split gives
 * them.
 */
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstddef>

// How a value that can be animated splits into numbers that move independently, and is
// put together again. Specialised for each kind of value the views animate.
template <typename T>
struct TarrowAnimatableComponents;

template <>
struct TarrowAnimatableComponents<double> {
    static constexpr std::size_t count = 1;
    static std::array<double, count> split(double value) { return {value}; }
    static double join(const std::array<double, count>& parts) { return parts[0]; }
};

template <>
struct TarrowAnimatableComponents<QPointF> {
    static constexpr std::size_t count = 2;
    static std::array<double, count> split(const QPointF& value) { return {value.x(), value.y()}; }
    static QPointF join(const std::array<double, count>& parts) { return {parts[0], parts[1]}; }
};

template <>
struct TarrowAnimatableComponents<QSizeF> {
    static constexpr std::size_t count = 2;
    static std::array<double, count> split(const QSizeF& value) { return {value.width(), value.height()}; }
    static QSizeF join(const std::array<double, count>& parts) { return {parts[0], parts[1]}; }
};

// Split by origin and size, not by corners: (10, 20, 220, 36) has its right edge at 230, and
// moving x alone shifts that edge too.
template <>
struct TarrowAnimatableComponents<QRectF> {
    static constexpr std::size_t count = 4;
    static std::array<double, count> split(const QRectF& value)
    {
        return {value.x(), value.y(), value.width(), value.height()};
    }
    static QRectF join(const std::array<double, count>& parts) { return {parts[0], parts[1], parts[2], parts[3]}; }
};
