/*
 * Keeps one current animation per thread; each scope swaps its own in and puts the previous one
 * back, so nested scopes unwind in order.
 */
#include "TarrowAnimation/TarrowTransaction.h"

namespace {

thread_local std::optional<TarrowAnimation> currentAnimation;

} // namespace

const std::optional<TarrowAnimation>& TarrowTransaction::current()
{
    return currentAnimation;
}

TarrowTransaction::Scope::Scope(std::optional<TarrowAnimation> animation)
    : previous_(std::exchange(currentAnimation, std::move(animation)))
{
}

TarrowTransaction::Scope::~Scope()
{
    currentAnimation = std::move(previous_);
}
