#pragma once

#include <memory>

class TarrowPresentationPinning;

// One held pin. Releasing it twice, or after its broker is gone, does nothing. Destroyed while
// still held, it releases its pin on the next turn of the event loop, not during its own
// teardown (the release may change what is on screen). Main thread only.
class TarrowPresentationPinHandle {
public:
    TarrowPresentationPinHandle(std::weak_ptr<TarrowPresentationPinning> broker, int token);
    TarrowPresentationPinHandle(const TarrowPresentationPinHandle&) = delete;
    TarrowPresentationPinHandle& operator=(const TarrowPresentationPinHandle&) = delete;
    ~TarrowPresentationPinHandle();

    int token() const { return token_; }
    bool isReleased() const { return released_; }
    void release();

private:
    std::weak_ptr<TarrowPresentationPinning> broker_;
    int token_;
    bool released_ = false;
};
