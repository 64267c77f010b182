#pragma once

#include "AI/ImagePreparationRequest.h"
#include "Support/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <string>

// Turns an image into source text (a visual description and the visible text) with one
// AI call, and returns the whole answer. Fails with the call's own errors, or
// CancellationError once `token` is cancelled.
class ImagePreparing {
public:
    virtual ~ImagePreparing() = default;
    virtual QCoro::Task<std::string> prepare(ImagePreparationRequest request, CancellationToken token) = 0;
};
