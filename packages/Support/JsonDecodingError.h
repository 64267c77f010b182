#pragma once

#include "Support/DescribedError.h"

// A JSON document that does not have the shape its reader requires.
class JsonDecodingError : public DescribedError {
public:
    using DescribedError::DescribedError;
};
