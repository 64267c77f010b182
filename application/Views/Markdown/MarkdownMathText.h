#pragma once

#include <string>
#include <string_view>

// LaTeX math as plain Unicode text, for a math span shown in a math style: Greek letters,
// operators, relations and arrows as their characters, scripts as superscript and subscript
// characters where Unicode has them (else "^(…)", "_(…)"), fractions as "a/b", roots as "√",
// styled alphabets such as \mathbb{R} as their letters. Braces only group; a command we do
// not know stays as written, and so does a whole formula nested deeper than any real one.
class MarkdownMathText {
public:
    MarkdownMathText() = delete;

    static std::string unicode(std::string_view latex);
};
