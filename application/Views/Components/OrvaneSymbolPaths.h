#pragma once

// The drawings of the application's own symbols, added to the panel's symbol painter
// (TarrowSymbolImage). Views call `registerAll()` before they draw; later calls do nothing.
namespace OrvaneSymbolPaths {

void registerAll();

} // namespace OrvaneSymbolPaths
