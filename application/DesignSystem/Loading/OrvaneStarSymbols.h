#pragma once

// The four-pointed star symbols "sparkle" and "sparkles", added to the panel's symbol painter
// (TarrowSymbolImage). A star of s points is drawn in an s × s square; the weight (the symbol
// painter's grid weight, from TarrowSymbolImage::weightFor) widens its waist, so bolder stars
// look fuller. Views call `registerAll()` before they draw; later calls do nothing.
namespace OrvaneStarSymbols {

void registerAll();

} // namespace OrvaneStarSymbols
