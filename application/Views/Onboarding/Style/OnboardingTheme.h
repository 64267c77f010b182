#pragma once

#include "TarrowKit/App/Theme/TarrowTheme.h"

// The setup window's look, always dark: the canvas, raised surfaces, hairlines, three text tones
// and the blue accent of OnboardingPalette, whatever the desktop's scheme.
const TarrowTheme& onboardingTheme();
