#pragma once

#include "TarrowKit/App/TarrowViewBuilder.h"
#include "TarrowSurface/TarrowAttachedAccessoryStyle.h"

// A second panel attached below the chrome: its look and its content.
struct TarrowAttachedAccessoryConfiguration {
    TarrowAttachedAccessoryStyle style = TarrowAttachedAccessoryStyle::standard();
    TarrowViewBuilder content;
};
