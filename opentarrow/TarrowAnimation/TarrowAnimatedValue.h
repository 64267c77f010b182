#pragma once

#include "TarrowAnimation/TarrowAnimatableComponents.h"
#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowAnimation/TarrowMotion.h"

#include "Support/Subscription.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A value a view draws that moves to each new target along the animation it is given.
// A new target while it moves continues from where the value is and how fast it goes,
// so it never jumps. Works for the kinds TarrowAnimatableComponents knows: double,
// QPointF, QSizeF, QRectF. Main thread only.
template <typename T>
class TarrowAnimatedValue {
    using Components = TarrowAnimatableComponents<T>;
    static constexpr std::size_t count = Components::count;

public:
    explicit TarrowAnimatedValue(TarrowFrameClock& frameClock, T initial = T{})
        : frameClock_(frameClock), target_(initial), presented_(std::move(initial))
    {
    }
    TarrowAnimatedValue(const TarrowAnimatedValue&) = delete;
    TarrowAnimatedValue& operator=(const TarrowAnimatedValue&) = delete;

    // Without an animation the value jumps to `target` at once (ending any motion);
    // with one it moves there from its presented value and velocity.
    void set(T target, std::optional<TarrowAnimation> animation)
    {
        target_ = std::move(target);
        if (!animation) {
            const bool wasMoving = isAnimating();
            stopMoving();
            present(target_);
            if (wasMoving) {
                notifyFinished();
            }
            return;
        }
        const auto now = frameClock_.now();
        const auto targetParts = Components::split(target_);
        std::vector<TarrowMotion> motions;
        motions.reserve(count);
        if (isAnimating()) {
            const double elapsed = secondsBetween(start_, now);
            for (std::size_t i = 0; i < count; ++i) {
                motions.push_back(TarrowMotion::retargeted(motions_[i], elapsed, *animation, targetParts[i]));
            }
        } else {
            const auto from = Components::split(presented_);
            for (std::size_t i = 0; i < count; ++i) {
                motions.emplace_back(*animation, from[i], targetParts[i], 0.0);
            }
        }
        const bool wasMoving = isAnimating();
        const bool movesAtAll =
            std::ranges::any_of(motions, [](const TarrowMotion& motion) { return !motion.isSettled(0); });
        motions_ = std::move(motions);
        start_ = now;
        if (!wasMoving && movesAtAll) {
            frames_ = frameClock_.requestFrames([this](Clock::Instant frameTime) { return onFrame(frameTime); });
        }
        // The value may have moved on since the last frame.
        advanceTo(0);
    }

    const T& presentedValue() const { return presented_; }
    const T& targetValue() const { return target_; }
    // How fast each part of the presented value moves, in units per second.
    T presentedVelocity() const { return Components::join(velocity_); }
    bool isAnimating() const { return !motions_.empty(); }

    // Called whenever the presented value changes, so the view can repaint.
    void setOnChange(std::function<void(const T&)> onChange) { onChange_ = std::move(onChange); }
    // Called when a motion ends: it settled at its target, a set without animation cut it
    // short, or an animated set found nothing to move.
    void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

private:
    static double secondsBetween(Clock::Instant start, Clock::Instant end)
    {
        return std::chrono::duration<double>(end - start).count();
    }

    bool onFrame(Clock::Instant now)
    {
        if (!isAnimating()) {
            return false;
        }
        return advanceTo(secondsBetween(start_, now));
    }

    // Presents the motion at `elapsed`; returns whether it is still moving. Nothing of
    // this object is touched after the callbacks, which may replace the motion.
    bool advanceTo(double elapsed)
    {
        bool settled = true;
        std::array<double, count> position{};
        for (std::size_t i = 0; i < count; ++i) {
            settled = settled && motions_[i].isSettled(elapsed);
            position[i] = motions_[i].position(elapsed);
            velocity_[i] = motions_[i].velocity(elapsed);
        }
        if (settled) {
            stopMoving();
            present(target_);
            notifyFinished();
            return false;
        }
        present(Components::join(position));
        return true;
    }

    void stopMoving()
    {
        motions_.clear();
        velocity_ = {};
        frames_.cancel();
    }

    void present(const T& value)
    {
        if (presented_ == value) {
            return;
        }
        presented_ = value;
        if (onChange_) {
            onChange_(presented_);
        }
    }

    void notifyFinished()
    {
        if (onFinished_) {
            onFinished_();
        }
    }

    TarrowFrameClock& frameClock_;
    T target_;
    T presented_;
    std::array<double, count> velocity_{};
    Clock::Instant start_{};
    std::vector<TarrowMotion> motions_;
    Subscription frames_;
    std::function<void(const T&)> onChange_;
    std::function<void()> onFinished_;
};
