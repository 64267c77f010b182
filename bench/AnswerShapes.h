/*
 * Builds Markdown texts from counters alone, so each call gives the same bytes and timings of
 * different runs can be compared. A finished text can then go through inPieces, which cuts it into
 * consecutive parts for streaming.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The answers the stream timings send, each about 32 KB, in three shapes.
namespace answerShapes {

// Paragraphs and short lists.
inline std::string prose()
{
    std::string text;
    // The size is tested before each paragraph, so the last one is finished whole and the text
    // ends a little above 32768 bytes.
    for (int index = 1; text.size() < 32 * 1024; ++index) {
        const std::string number = std::to_string(index);
        text += "Paragraph " + number
                + " explains *why* the change matters: the **first** reason is speed, the "
                  "second is clarity, and `config.yaml` holds the setting. See [the guide](https://example.com/guide) "
                  "for the details of part "
                + number + ".\n\n";
        if (index % 3 == 0) {
            text += "- Point one about part " + number
                    + "\n- Point two, a little longer than the first one\n"
                      "- Point three\n\n";
        }
    }
    return text;
}

inline std::string table()
{
    std::string text = "| Row | Setting | Value | Effect |\n|---|---|---:|---|\n";
    for (int row = 1; row <= 300; ++row) {
        const std::string number = std::to_string(row);
        // The 0 that follows is joined to the row number: row 7 shows the value 70.
        text += "| " + number + " | `cache.size` | " + number
                + "0 | keeps **more** answers around for the next "
                  "request, until the store is full |\n";
    }
    return text;
}

inline std::string list()
{
    std::string text;
    for (int item = 1; item <= 600; ++item) {
        text += "- Item " + std::to_string(item) + " says *why* it matters; `config.yaml` holds it\n";
    }
    return text;
}

// A text in 400 pieces, as the loopback provider sends it 10 ms apart.
inline std::vector<std::string> inPieces(const std::string& text)
{
    constexpr std::size_t count = 400;
    std::vector<std::string> pieces;
    for (std::size_t index = 0; index < count; ++index) {
        // Each piece begins where the one before ended, so nothing is lost or repeated: 1000 bytes
        // give lengths 2, 3, 2, 3 and so on. A text under 400 bytes gives some empty pieces.
        const std::size_t begin = text.size() * index / count;
        pieces.push_back(text.substr(begin, text.size() * (index + 1) / count - begin));
    }
    return pieces;
}

} // namespace answerShapes
