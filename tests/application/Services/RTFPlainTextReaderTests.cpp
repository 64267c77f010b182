/*
 * Checks the text that RTFPlainTextReader::plainText returns for RTF documents built in memory,
 * and the errors it throws. Tables of named rows go through expectTexts, which compares one
 * document at a time with its expected text. The refusal test has a loop of its own, because there
 * the expected result is an RTFReadingError with a given description. The last tests stay just
 * inside the nesting and token limits and read a document of over a megabyte.
 */
#include "Services/RTFPlainTextReader.h"

#include "Services/RTFReadingError.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct ReadingCase {
    std::string name;
    std::string document;
    std::string text;
};

// Uses EXPECT, not ASSERT, so a failing row does not keep later rows from running. The trace lasts
// for one turn of the loop, which ties its name to that row alone.
void expectTexts(const std::vector<ReadingCase>& cases)
{
    for (const auto& readingCase : cases) {
        SCOPED_TRACE(readingCase.name);
        EXPECT_EQ(RTFPlainTextReader::plainText(readingCase.document), readingCase.text);
    }
}

std::string repeatedText(std::string_view part, std::size_t count)
{
    std::string result;
    result.reserve(part.size() * count);
    for (std::size_t index = 0; index < count; ++index) {
        result += part;
    }
    return result;
}

// As a word processor writes it: every table and the document information before the
// body, a list item with its old-style number text, and a hyperlink field.
const std::string wordProcessorDocument =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\\stshfdbch31505"
    "\\deflang2057\\deflangfe2057\\themelang2057\r\n"
    "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}"
    "Times New Roman;}{\\f3\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}"
    "Symbol;}\r\n{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2 Calibri;}}\r\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\defchp \\f31506\\fs22 }{\\*\\defpap \\ql \\li0\\ri0\\sa160\\sl259\\slmult1 }\r\n"
    "{\\stylesheet{\\ql \\li0\\ri0\\sa160 \\f37\\fs22 \\snext0 \\sqformat \\spriority0 Normal;}"
    "{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}}\r\n"
    "{\\*\\listtable{\\list\\listtemplateid-1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}"
    "{\\levelnumbers;}\\f3 }{\\listname ;}\\listid1}}\r\n"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\r\n"
    "{\\*\\rsidtbl \\rsid1 \\rsid2}{\\*\\generator Microsoft Word 16.0;}\r\n"
    "{\\info{\\title Quarterly notes}{\\author A. Writer}{\\creatim\\yr2024\\mo5\\dy2}"
    "{\\*\\company Example}}\r\n"
    "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\r\n"
    "\\paperw11906\\paperh16838\\margl1440 \\sectd \\headery708\\footery708 "
    "{\\header \\pard\\plain Page header\\par}{\\footer \\pard\\plain Page footer\\par}\r\n"
    "\\pard\\plain \\ltrpar\\ql \\f37\\fs22 {\\b Summary}\\par \\pard Prices rose by 3 "
    "{\\i percent}\\rquote s worth.\\par\r\n"
    "{\\listtext\\pard\\plain \\f3 \\'b7\\tab}\\ls1 First point\\par\r\n"
    "See {\\field{\\*\\fldinst { HYPERLINK \"https://example.com\" }}{\\fldrslt {the site}}}."
    "\\par\r\n"
    "{\\*\\themedata 504b030414000600}{\\*\\colorschememapping 3c3f786d6c}"
    "{\\*\\datastore 01050000}\r\n}";

TEST(RTFPlainTextReader, ReadsTheBodyOfAWordProcessorDocument)
{
    // Tables, document information, header, footer and theme data must add nothing. Of the field,
    // the instruction with the address is dropped and the result is kept. The list number text is
    // kept too: \'b7 gives U+00B7, and \tab follows it.
    EXPECT_EQ(RTFPlainTextReader::plainText(wordProcessorDocument),
              "Summary\nPrices rose by 3 percent\u2019s worth.\n\u00B7\tFirst point\nSee the site.\n");
}

TEST(RTFPlainTextReader, DecodesCodePagesAndFontCharacterSets)
{
    // A byte is read by the code page in force: E9 is é in 1252 but й in 1251 or under
    // \fcharset204, and closing the group brings the earlier font back. In code page 932 the lead
    // byte of \'83e pairs with the plain letter e, giving U+30C6, so a character can span an
    // escape and the text after it. A lead byte cut off by \par gives U+FFFD, and the paragraph
    // break still counts.
    expectTexts({
        {"default code page", "{\\rtf1 caf\\'e9 \\'80}", "caf\u00E9 \u20AC"},
        {"Windows-1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", "caf\u00E9"},
        {"Windows-1251", "{\\rtf1\\ansi\\ansicpg1251 \\'e9\\'e0}", "\u0439\u0430"},
        {"Windows-1250", "{\\rtf1\\ansi\\ansicpg1250 \\'9a}", "\u0161"},
        {"Mac Roman", "{\\rtf1\\mac \\'8e}", "\u00E9"},
        {"DOS 437", "{\\rtf1\\pc \\'82}", "\u00E9"},
        {"8-bit bytes in the text", "{\\rtf1\\ansi\\ansicpg1251 \xE9}", "\u0439"},
        {"Shift-JIS with an ASCII trail byte", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'83e}", "\u3042\u30C6"},
        {"Vietnamese, whose decoder holds the last letter back", "{\\rtf1\\ansi\\ansicpg1258 \\'c3}", "\u0102"},
        {"GBK", "{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3}", "\u4F60"},
        {"undefined byte", "{\\rtf1\\ansi\\ansicpg1252 a\\'81b}", "a\uFFFDb"},
        {"lead byte without its trail byte", "{\\rtf1\\ansi\\ansicpg932 \\'82\\par}", "\uFFFD\n"},
        {"unknown code page reads as 1252", "{\\rtf1\\ansi\\ansicpg99999 \\'e9}", "\u00E9"},
        {"font character set switches the code page",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
         "\\f0 \\'e9 {\\f1 \\'e9} \\'e9}",
         "\u00E9 \u0439 \u00E9"},
        {"default font's character set",
         "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset161 Greek;}}\\'e1}", "\u03B1"},
        {"font code page over its character set", "{\\rtf1\\ansi{\\fonttbl\\f0\\fcharset0\\cpg1253 Arial;}\\f0\\'e1}",
         "\u03B1"},
    });
}

TEST(RTFPlainTextReader, ReadsUnicodeEscapesAndSkipsTheirFallbacks)
{
    expectTexts({
        {"one fallback character", "{\\rtf1\\uc1\\u8364?}", "\u20AC"},
        {"default fallback length is one", "{\\rtf1 \\u8364?x}", "\u20ACx"},
        {"no fallback", "{\\rtf1\\uc0\\u8364?}", "\u20AC?"},
        {"fallback escapes count as one each", "{\\rtf1\\uc2\\u1081\\'e9\\'e9x}", "\u0439x"},
        {"negative value", "{\\rtf1\\u-3913?}", "\uF0B7"},
        {"surrogate pair", "{\\rtf1\\uc1\\u-10179?\\u-8694?}", "\U0001F60A"},
        {"lone high surrogate", "{\\rtf1\\u55357?x}", "\uFFFDx"},
        {"lone low surrogate", "{\\rtf1\\u56842?x}", "\uFFFDx"},
        {"group end stops the skipping", "{\\rtf1\\uc3{\\u8364}ab}", "\u20ACab"},
        {"fallback length is scoped to its group", "{\\rtf1{\\uc0\\u8364}\\u8364??}", "\u20AC\u20AC?"},
    });
}

TEST(RTFPlainTextReader, SkipsDestinationsPicturesAndBinaryData)
{
    // After \bin4 the space ends the word and the next four bytes, {}\x, are passed over unread.
    // The brace after them closes the picture and \} is then text, giving a}b. A length of 99 with
    // fewer bytes left uses up the rest without an error.
    expectTexts({
        {"ignorable destination", "{\\rtf1 a{\\*\\unknown secret {nested} text}b}", "ab"},
        {"picture", "{\\rtf1 a{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}b}", "ab"},
        {"binary data with braces and backslashes", "{\\rtf1 a{\\pict\\bin4 {}\\x}\\}b}", "a}b"},
        {"binary length beyond the end", "{\\rtf1 a\\bin99 bc", "a"},
        {"hidden text", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", "abd"},
        {"footnote", "{\\rtf1 word{\\super\\chftn}{\\footnote \\pard note}.}", "word."},
        {"unknown words are ignored", "{\\rtf1\\madeup12 a\\other-3 b}", "ab"},
    });
}

TEST(RTFPlainTextReader, ReadsEscapesBreaksAndSpecialCharacters)
{
    // A tab separates cells, but none is left after the last cell of a row: two cells and \row
    // give a, tab, b, newline. After \b0 the first space is the delimiter and the second is text.
    expectTexts({
        {"escaped braces and backslash", "{\\rtf1 \\{a\\}\\\\}", "{a}\\"},
        {"non-breaking space and hyphen, optional hyphen", "{\\rtf1 a\\~b\\_c\\-d}", "a\u00A0b\u2011cd"},
        {"named characters", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
         "\u2014\u2013\u2022\u2018\u2019\u201C\u201D"},
        {"tab, line and paragraph", "{\\rtf1 a\\tab b\\line c\\par d\\sect e\\page f}", "a\tb\nc\nd\ne\nf"},
        {"table cells and rows", "{\\rtf1 a\\cell b\\cell\\row c\\cell\\row}", "a\tb\nc\n"},
        {"source line breaks are ignored", "{\\rtf1 a\r\nb\nc\rd}", "abcd"},
        {"backslash before a line break is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
        {"space after a control word is its delimiter", "{\\rtf1\\b bold\\b0  plain}", "bold plain"},
    });
}

TEST(RTFPlainTextReader, FindsTheDocumentAndItsEnd)
{
    expectTexts({
        {"byte-order mark and white space before", "\xEF\xBB\xBF \r\n{\\rtf1 text}", "text"},
        {"missing closing brace keeps the text", "{\\rtf1 text{\\b more", "textmore"},
        {"nothing after the document's end is read", "{\\rtf1 text}tail}", "text"},
        {"empty document", "{\\rtf1}", ""},
    });
}

TEST(RTFPlainTextReader, RefusesWhatItCannotRead)
{
    const std::string notRTF = "The file is not a valid RTF document.";
    // The limit rows exceed their limits by one: the outer group plus 1024 braces makes 1025
    // levels, the word has 33 letters and the number 11 digits.
    const struct {
        std::string name;
        std::string document;
        std::string description;
    } cases[] = {
        {"plain text", "Hello, world", notRTF},
        {"empty file", "", notRTF},
        {"other braces", "{\\rt1 x}", notRTF},
        {"nesting too deep", "{\\rtf1 " + std::string(1024, '{'),
         "The RTF document nests groups more than 1024 levels deep."},
        {"long control word", "{\\rtf1 \\" + std::string(33, 'a') + " x}",
         "The RTF document contains a control word longer than 32 letters."},
        {"long number", "{\\rtf1 \\fs12345678901 x}", "The RTF document contains a number longer than 10 digits."},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        try {
            RTFPlainTextReader::plainText(refusal.document);
            // Reached only when the call did not throw. The failure is non-fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "no error";
        } catch (const RTFReadingError& error) {
            EXPECT_EQ(error.description(), refusal.description);
        }
    }
}

TEST(RTFPlainTextReader, ReadsTheDeepestAllowedNestingAndTheLongestTokens)
{
    // The outer group and 1023 more make exactly 1024 levels, and as many closing braces end them.
    const std::string deepest = "{\\rtf1 " + std::string(1023, '{') + "x" + std::string(1024, '}');
    EXPECT_EQ(RTFPlainTextReader::plainText(deepest), "x");
    const std::string longest = "{\\rtf1 \\" + std::string(32, 'a') + "1234567890 x}";
    EXPECT_EQ(RTFPlainTextReader::plainText(longest), "x");
}

TEST(RTFPlainTextReader, ReadsAMegabyteOfNestedGroups)
{
    const std::string nested = std::string(1000, '{') + "\\'e9\\u8364?\\par " + std::string(1000, '}');
    // One repetition is 2000 braces and 16 bytes of content. The division gives 496 and the added
    // one makes 497, or 1,001,952 bytes; without it the document would fall short of a megabyte.
    // With the outer group the depth reaches 1001, still within the limit.
    const std::size_t count = 1'000'000 / nested.size() + 1;
    const std::string document = "{\\rtf1\\ansi " + repeatedText(nested, count) + "}";
    ASSERT_GT(document.size(), 1'000'000U);
    EXPECT_EQ(RTFPlainTextReader::plainText(document), repeatedText("\u00E9\u20AC\n", count));
}

} // namespace
