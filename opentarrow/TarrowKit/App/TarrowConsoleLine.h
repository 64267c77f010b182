#pragma once

#include <string>

// The shell's "[OpenTarrow] …" diagnostics on standard output, one flushed line each.
namespace TarrowConsoleLine {

// Seconds as the shortest decimal that reads back the same, with at least one fractional
// digit: 2 → "2.0", 2.25 → "2.25".
std::string seconds(double value);

// Writes "[OpenTarrow] " and the text as one line and flushes it.
void print(const std::string& text);

} // namespace TarrowConsoleLine
