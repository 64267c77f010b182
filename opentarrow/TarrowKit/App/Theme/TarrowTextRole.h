#pragma once

// What a piece of text is, so it takes the colour its window's theme gives that kind of text.
enum class TarrowTextRole { primary, secondary, tertiary, accent, warning, success, destructive };
