/*
 * Repeats one Markdown section, varying only its number, then cuts the text to exactly the
 * requested length, so equal sizes give identical text.
 */
#pragma once

#include <cstddef>
#include <string>

// An answer of about `bytes` bytes mixing what models write: headings, prose with inline
// markup, lists, code, tables, quotes and math.
inline std::string modelAnswer(std::size_t bytes)
{
    std::string text;
    // The size is checked only between whole sections, so the text can overshoot; zero bytes gives
    // an empty string.
    for (int section = 0; text.size() < bytes; ++section) {
        const std::string number = std::to_string(section + 1);
        text += "## Section " + number + "\n\n";
        text += "This part explains *why* the change matters: the **first** reason is speed, the second is "
                "clarity, and `config.yaml` holds the setting. See [the guide](https://example.com/guide) "
                "for details, or compare $O(n^2)$ with $O(n \\log n)$.\n\n";
        text += "- Point one about item " + number
                + "\n- Point two, a little longer than the first one\n"
                  "  - a nested remark\n- Point three\n\n";
        text += "```cpp\nint compute(int value)\n{\n    return value * " + number + ";\n}\n```\n\n";
        text += "| Option | Value | Effect |\n|---|---:|---|\n| speed | " + number
                + " | faster |\n| size | 12 | smaller |\n\n";
        text += "> A quoted note that ends the section " + number + ".\n\n";
    }
    // This never pads, as the loop ends at `bytes` or more. The cut may leave a code fence or
    // table unfinished, but splits no character: the text is ASCII.
    text.resize(bytes);
    return text;
}
