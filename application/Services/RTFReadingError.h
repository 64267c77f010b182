#pragma once

#include "Support/DescribedError.h"

// An RTF document that cannot be read; the description says why.
class RTFReadingError : public DescribedError {
public:
    using DescribedError::DescribedError;
};
