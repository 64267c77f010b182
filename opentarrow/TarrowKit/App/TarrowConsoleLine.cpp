/*
 * Formats seconds and writes prefixed lines to standard output.
 */
#include "TarrowKit/App/TarrowConsoleLine.h"

#include <charconv>
#include <cstdio>

namespace TarrowConsoleLine {

std::string seconds(double value)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string number(buffer, written.ptr);
    // A whole number gains ".0", while exponents ("1e+30") and "inf" or "nan" contain 'e' or 'n'
    // and stay as they are.
    if (number.find_first_of(".en") == std::string::npos) {
        number += ".0";
    }
    return number;
}

void print(const std::string& text)
{
    const std::string line = "[OpenTarrow] " + text + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace TarrowConsoleLine
