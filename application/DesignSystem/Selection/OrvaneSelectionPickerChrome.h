#pragma once

// The two looks of the selection picker's trigger: `standard` hugs its content up to 280 points
// at the trailing edge of its row; `embedded` spans the width it is given, chevron at the end.
enum class OrvaneSelectionPickerChrome { standard, embedded };
