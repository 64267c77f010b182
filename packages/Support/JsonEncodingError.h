#pragma once

#include "Support/DescribedError.h"

// A value that cannot be written as JSON (for example text that is not valid UTF-8).
class JsonEncodingError : public DescribedError {
public:
    using DescribedError::DescribedError;
};
