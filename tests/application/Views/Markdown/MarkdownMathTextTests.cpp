/*
 * Checks the conversion of LaTeX math to plain Unicode text, first with single constructs against
 * expected strings, then with nesting far too deep to convert, which must come back unchanged.
 */
#include "Views/Markdown/MarkdownMathText.h"

#include <gtest/gtest.h>

TEST(MarkdownMathText, WritesLatexAsUnicode)
{
    struct Case {
        const char* latex;
        const char* text;
    };
    // The last four rows pin the edges: an unknown command, a lone closing brace and a script mark
    // with nothing after it come back as written, while escaped braces lose their backslashes.
    const Case cases[] = {
        {"x^2 + y^{10}", "x² + y¹⁰"},
        {"a_i + a_{n+1}", "aᵢ + aₙ₊₁"},
        {"e^{\\pi i}", "e^(π i)"},
        {"\\alpha \\leq \\Omega", "α ≤ Ω"},
        {"\\frac{1}{2}", "1/2"},
        {"\\frac{a+b}{c}", "(a+b)/c"},
        {"\\sqrt{x} + \\sqrt[3]{y}", "√x + ∛y"},
        {"\\mathbb{R}^n", "ℝⁿ"},
        {"\\text{if } x \\in A", "if  x ∈ A"},
        {"\\left( x \\right)", "( x )"},
        {"\\unknown{x}", "\\unknown{x}"},
        {"\\{a\\}", "{a}"},
        {"}", "}"},
        {"x^", "x^"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.latex);
        EXPECT_EQ(MarkdownMathText::unicode(item.latex), item.text);
    }
}

TEST(MarkdownMathText, AFormulaNestedBeyondAnyRealOneStaysAsWritten)
{
    const std::string braces = std::string(60000, '{') + "x" + std::string(60000, '}');
    EXPECT_EQ(MarkdownMathText::unicode(braces), braces);
    std::string fractions;
    // Each level opens one denominator, so the 30000 closing braces added after the x balance it
    // exactly.
    for (int level = 0; level < 30000; ++level) {
        fractions += "\\frac{1}{";
    }
    fractions += "x" + std::string(30000, '}');
    EXPECT_EQ(MarkdownMathText::unicode(fractions), fractions);
    // Nesting as deep as real formulas go is still converted.
    std::string deep = "x";
    for (int level = 0; level < 20; ++level) {
        deep = "\\frac{1}{" + deep + "}";
    }
    EXPECT_EQ(MarkdownMathText::unicode(deep).find("frac"), std::string::npos);
}
