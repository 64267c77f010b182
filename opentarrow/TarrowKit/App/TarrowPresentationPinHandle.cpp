/*
 * Ties one broker token to an object's lifetime, with an immediate release on request and a queued
 * one on destruction.
 */
#include "TarrowKit/App/TarrowPresentationPinHandle.h"

#include "TarrowKit/App/TarrowPresentationPinning.h"

#include <QCoreApplication>
#include <QMetaObject>

TarrowPresentationPinHandle::TarrowPresentationPinHandle(std::weak_ptr<TarrowPresentationPinning> broker, int token)
    : broker_(std::move(broker)), token_(token)
{
}

TarrowPresentationPinHandle::~TarrowPresentationPinHandle()
{
    if (released_) {
        return;
    }
    if (auto broker = broker_.lock()) {
        // The queued call owns the broker and a copy of the token, because this handle is gone
        // when it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [broker = std::move(broker), token = token_] { broker->release(token); },
            Qt::QueuedConnection);
    }
}

void TarrowPresentationPinHandle::release()
{
    if (released_) {
        return;
    }
    // Set before the broker is called, so a nested release() returns at once.
    released_ = true;
    if (auto broker = broker_.lock()) {
        broker->release(token_);
    }
}
