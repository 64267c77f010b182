/*
 * Trims, splits, classifies, validates and encodes UTF-8 text, and counts, cuts and folds it by
 * what a reader sees as characters. Trimming, splitting and the search for a first letter walk the
 * bytes through one lenient decoder, which reports a bad byte as a marker of length one, so the
 * pieces they return keep the original bytes. Grapheme work and search folding go through QString
 * instead, where invalid bytes turn into replacement characters. Validation has stricter rules of
 * its own and does not use the decoder. Nothing is remembered between calls.
 */
#include "Support/UnicodeText.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <iterator>

namespace {

// Out of reach of real decoding: a four-byte sequence carries 21 bits, so at most 0x1FFFFF. The
// classifiers below answer false for it, which is why invalid bytes are neither trimmed nor split
// at.
constexpr char32_t invalidCodePoint = 0xFFFFFFFF;

// Matches the bit pattern 10xxxxxx, the bytes 0x80 to 0xBF.
bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes the code point starting at `position`; an invalid sequence decodes as
// `invalidCodePoint` of length one, so no byte is skipped.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t position)
{
    // `position` must lie inside the text. The lead byte gives the length and the top bits, and
    // each continuation byte adds six more: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        return {lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return {invalidCodePoint, 1};
    }
    // A sequence cut off by the end of the text counts as invalid, one byte at a time; this also
    // keeps the loop below from reading past the end.
    if (position + length > text.size()) {
        return {invalidCodePoint, 1};
    }
    for (std::size_t index = 1; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(text[position + index]);
        if (!isContinuationByte(byte)) {
            return {invalidCodePoint, 1};
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    // Only the shape of the sequence has been checked here, not its range or whether it is the
    // shortest form. A caller to whom that matters has to test it, as firstAlphabeticCodePoint
    // does.
    return {codePoint, length};
}

// The start of the code point that ends just before `end`.
std::size_t previousStart(std::string_view text, std::size_t end)
{
    // `end` must be greater than zero, or this wraps around. The loop then steps back over at most
    // three continuation bytes, the most a sequence can have.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && isContinuationByte(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    // The sequence found must reach exactly to `end`. For "A" followed by a stray 0x80 the walk
    // back arrives at "A", whose length is one and not two, so the stray byte is taken alone.
    if (decodeAt(text, start).second != end - start) {
        return end - 1;
    }
    return start;
}

// Cuts whole code points from both ends while the predicate accepts them. The predicate is also
// asked about `invalidCodePoint`, so it must cope with values above 0x10FFFF. The result points
// into `text` and is valid only as long as those bytes are.
template <typename Predicate>
std::string_view trimmedPart(std::string_view text, Predicate shouldTrim)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [codePoint, length] = decodeAt(text, begin);
        if (!shouldTrim(codePoint)) {
            break;
        }
        begin += length;
    }
    // When the first loop consumed the whole text, `begin` equals `end`, this loop does not run
    // and the result is empty. Otherwise it stops at the latest at the code point that stopped the
    // first loop.
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previousStart(text, end);
        if (!shouldTrim(decodeAt(text, start).first)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

// The same cut as an owned copy, for results that must outlive the argument.
template <typename Predicate>
std::string trimming(std::string_view text, Predicate shouldTrim)
{
    return std::string(trimmedPart(text, shouldTrim));
}

// Both ends are inclusive; a single code point has `first` equal to `last`.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Other_Alphabetic of the Unicode Character Database, version 14.0 (the version whose
// general categories Qt 6.4 reports): the code points that are Alphabetic without being
// a letter or a letter number, mostly combining vowel signs, plus circled and squared
// Latin letters. Derived as Alphabetic minus L* and Nl; sorted and disjoint.
constexpr CodePointRange otherAlphabeticRanges[] = {
    {0x0345, 0x0345},   {0x05B0, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},   {0x05C4, 0x05C5},
    {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x0657},   {0x0659, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06E1, 0x06E4},   {0x06E7, 0x06E8},   {0x06ED, 0x06ED},   {0x0711, 0x0711},
    {0x0730, 0x073F},   {0x07A6, 0x07B0},   {0x0816, 0x0817},   {0x081B, 0x0823},   {0x0825, 0x0827},
    {0x0829, 0x082C},   {0x08D4, 0x08DF},   {0x08E3, 0x08E9},   {0x08F0, 0x0903},   {0x093A, 0x093B},
    {0x093E, 0x094C},   {0x094E, 0x094F},   {0x0955, 0x0957},   {0x0962, 0x0963},   {0x0981, 0x0983},
    {0x09BE, 0x09C4},   {0x09C7, 0x09C8},   {0x09CB, 0x09CC},   {0x09D7, 0x09D7},   {0x09E2, 0x09E3},
    {0x0A01, 0x0A03},   {0x0A3E, 0x0A42},   {0x0A47, 0x0A48},   {0x0A4B, 0x0A4C},   {0x0A51, 0x0A51},
    {0x0A70, 0x0A71},   {0x0A75, 0x0A75},   {0x0A81, 0x0A83},   {0x0ABE, 0x0AC5},   {0x0AC7, 0x0AC9},
    {0x0ACB, 0x0ACC},   {0x0AE2, 0x0AE3},   {0x0AFA, 0x0AFC},   {0x0B01, 0x0B03},   {0x0B3E, 0x0B44},
    {0x0B47, 0x0B48},   {0x0B4B, 0x0B4C},   {0x0B56, 0x0B57},   {0x0B62, 0x0B63},   {0x0B82, 0x0B82},
    {0x0BBE, 0x0BC2},   {0x0BC6, 0x0BC8},   {0x0BCA, 0x0BCC},   {0x0BD7, 0x0BD7},   {0x0C00, 0x0C03},
    {0x0C3E, 0x0C44},   {0x0C46, 0x0C48},   {0x0C4A, 0x0C4C},   {0x0C55, 0x0C56},   {0x0C62, 0x0C63},
    {0x0C81, 0x0C83},   {0x0CBE, 0x0CC4},   {0x0CC6, 0x0CC8},   {0x0CCA, 0x0CCC},   {0x0CD5, 0x0CD6},
    {0x0CE2, 0x0CE3},   {0x0D00, 0x0D03},   {0x0D3E, 0x0D44},   {0x0D46, 0x0D48},   {0x0D4A, 0x0D4C},
    {0x0D57, 0x0D57},   {0x0D62, 0x0D63},   {0x0D81, 0x0D83},   {0x0DCF, 0x0DD4},   {0x0DD6, 0x0DD6},
    {0x0DD8, 0x0DDF},   {0x0DF2, 0x0DF3},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E4D, 0x0E4D},
    {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EB9},   {0x0EBB, 0x0EBC},   {0x0ECD, 0x0ECD},   {0x0F71, 0x0F81},
    {0x0F8D, 0x0F97},   {0x0F99, 0x0FBC},   {0x102B, 0x1036},   {0x1038, 0x1038},   {0x103B, 0x103E},
    {0x1056, 0x1059},   {0x105E, 0x1060},   {0x1062, 0x1064},   {0x1067, 0x106D},   {0x1071, 0x1074},
    {0x1082, 0x108D},   {0x108F, 0x108F},   {0x109A, 0x109D},   {0x1712, 0x1713},   {0x1732, 0x1733},
    {0x1752, 0x1753},   {0x1772, 0x1773},   {0x17B6, 0x17C8},   {0x1885, 0x1886},   {0x18A9, 0x18A9},
    {0x1920, 0x192B},   {0x1930, 0x1938},   {0x1A17, 0x1A1B},   {0x1A55, 0x1A5E},   {0x1A61, 0x1A74},
    {0x1ABF, 0x1AC0},   {0x1ACC, 0x1ACE},   {0x1B00, 0x1B04},   {0x1B35, 0x1B43},   {0x1B80, 0x1B82},
    {0x1BA1, 0x1BA9},   {0x1BAC, 0x1BAD},   {0x1BE7, 0x1BF1},   {0x1C24, 0x1C36},   {0x1DE7, 0x1DF4},
    {0x24B6, 0x24E9},   {0x2DE0, 0x2DFF},   {0xA674, 0xA67B},   {0xA69E, 0xA69F},   {0xA802, 0xA802},
    {0xA80B, 0xA80B},   {0xA823, 0xA827},   {0xA880, 0xA881},   {0xA8B4, 0xA8C3},   {0xA8C5, 0xA8C5},
    {0xA8FF, 0xA8FF},   {0xA926, 0xA92A},   {0xA947, 0xA952},   {0xA980, 0xA983},   {0xA9B4, 0xA9BF},
    {0xA9E5, 0xA9E5},   {0xAA29, 0xAA36},   {0xAA43, 0xAA43},   {0xAA4C, 0xAA4D},   {0xAA7B, 0xAA7D},
    {0xAAB0, 0xAAB0},   {0xAAB2, 0xAAB4},   {0xAAB7, 0xAAB8},   {0xAABE, 0xAABE},   {0xAAEB, 0xAAEF},
    {0xAAF5, 0xAAF5},   {0xABE3, 0xABEA},   {0xFB1E, 0xFB1E},   {0x10376, 0x1037A}, {0x10A01, 0x10A03},
    {0x10A05, 0x10A06}, {0x10A0C, 0x10A0F}, {0x10D24, 0x10D27}, {0x10EAB, 0x10EAC}, {0x11000, 0x11002},
    {0x11038, 0x11045}, {0x11073, 0x11074}, {0x11082, 0x11082}, {0x110B0, 0x110B8}, {0x110C2, 0x110C2},
    {0x11100, 0x11102}, {0x11127, 0x11132}, {0x11145, 0x11146}, {0x11180, 0x11182}, {0x111B3, 0x111BF},
    {0x111CE, 0x111CF}, {0x1122C, 0x11234}, {0x11237, 0x11237}, {0x1123E, 0x1123E}, {0x112DF, 0x112E8},
    {0x11300, 0x11303}, {0x1133E, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134C}, {0x11357, 0x11357},
    {0x11362, 0x11363}, {0x11435, 0x11441}, {0x11443, 0x11445}, {0x114B0, 0x114C1}, {0x115AF, 0x115B5},
    {0x115B8, 0x115BE}, {0x115DC, 0x115DD}, {0x11630, 0x1163E}, {0x11640, 0x11640}, {0x116AB, 0x116B5},
    {0x1171D, 0x1172A}, {0x1182C, 0x11838}, {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193B, 0x1193C},
    {0x11940, 0x11940}, {0x11942, 0x11942}, {0x119D1, 0x119D7}, {0x119DA, 0x119DF}, {0x119E4, 0x119E4},
    {0x11A01, 0x11A0A}, {0x11A35, 0x11A39}, {0x11A3B, 0x11A3E}, {0x11A51, 0x11A5B}, {0x11A8A, 0x11A97},
    {0x11C2F, 0x11C36}, {0x11C38, 0x11C3E}, {0x11C92, 0x11CA7}, {0x11CA9, 0x11CB6}, {0x11D31, 0x11D36},
    {0x11D3A, 0x11D3A}, {0x11D3C, 0x11D3D}, {0x11D3F, 0x11D41}, {0x11D43, 0x11D43}, {0x11D47, 0x11D47},
    {0x11D8A, 0x11D8E}, {0x11D90, 0x11D91}, {0x11D93, 0x11D96}, {0x11EF3, 0x11EF6}, {0x16F4F, 0x16F4F},
    {0x16F51, 0x16F87}, {0x16F8F, 0x16F92}, {0x16FF0, 0x16FF1}, {0x1BC9E, 0x1BC9E}, {0x1E000, 0x1E006},
    {0x1E008, 0x1E018}, {0x1E01B, 0x1E021}, {0x1E023, 0x1E024}, {0x1E026, 0x1E02A}, {0x1E947, 0x1E947},
    {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189},
};

bool isOtherAlphabetic(char32_t codePoint)
{
    // Finds the first range that starts after the code point; only the range before it can contain
    // the code point. For 0x05B5 that is 0x05B0 to 0x05BD, a hit; 0x05BE gets the same range but
    // lies past its end. This needs the table to stay sorted by `first`, so new entries must go in
    // at their place.
    const auto* range =
        std::upper_bound(std::begin(otherAlphabeticRanges), std::end(otherAlphabeticRanges), codePoint,
                         [](char32_t value, const CodePointRange& range) { return value < range.first; });
    // For a code point below the first range there is no previous entry, so this must be tested
    // before std::prev.
    return range != std::begin(otherAlphabeticRanges) && codePoint <= std::prev(range)->last;
}

// Bytes in the shortest encoding, which holds 7, 11, 16 or 21 bits of value. A decoded length that
// differs from this one reveals an overlong form.
std::size_t encodedLength(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

} // namespace

std::size_t graphemeCount(std::string_view text)
{
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    // The finder starts at zero and each step lands on the end of one grapheme, so steps equal
    // characters: "e" followed by a combining accent counts once, and empty text gives zero.
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count)
{
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    // Counted in UTF-16 units of `string`, not in bytes of `text`, so it must not be used to cut
    // `text`.
    qsizetype end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        const auto boundary = finder.toNextBoundary();
        // With no more than `count` characters there is nothing to cut, and the original bytes go
        // back untouched, here and when the cut falls exactly at the end. Only a real cut is
        // encoded anew from the QString, with replacement characters where bytes were invalid.
        if (boundary == -1) {
            return std::string(text);
        }
        end = boundary;
    }
    if (end == string.size()) {
        return std::string(text);
    }
    return string.left(end).toStdString();
}

std::string graphemePrefixWithinBytes(std::string_view text, std::size_t maximumBytes)
{
    // Text that already fits is returned as it is, without decoding, even if it is not valid
    // UTF-8.
    if (text.size() <= maximumBytes) {
        return std::string(text);
    }
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::string prefix;
    qsizetype start = 0;
    for (qsizetype boundary = finder.toNextBoundary(); boundary != -1; boundary = finder.toNextBoundary()) {
        // The boundaries are in UTF-16 units while the limit is in bytes, so each character is
        // encoded to learn its size. An invalid byte thus counts with the size of its replacement
        // character.
        const QByteArray character = QStringView(string).sliced(start, boundary - start).toUtf8();
        // Stops at the first character that does not fit, without trying shorter ones after it, so
        // the result stays a prefix. With "a€b" and a limit of 3, "a" takes one byte, "€" would
        // make it four, and the result is "a". If the first character is too long, the result is
        // empty.
        if (prefix.size() + static_cast<std::size_t>(character.size()) > maximumBytes) {
            break;
        }
        prefix.append(character.constData(), static_cast<std::size_t>(character.size()));
        start = boundary;
    }
    return prefix;
}

namespace {

// Decomposing first splits "é" into "e" and a combining accent, which the loop then drops, so
// accented and plain spellings fold to the same text.
QString searchFolded(std::string_view text)
{
    const QString decomposed =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype index = 0; index < decomposed.size(); ++index) {
        char32_t codePoint = decomposed[index].unicode();
        qsizetype width = 1;
        // Code points above U+FFFF take two UTF-16 units and must be joined before the lookup,
        // since half a pair has no mark category and such marks would be kept. An unpaired half
        // goes through alone.
        if (decomposed[index].isHighSurrogate() && index + 1 < decomposed.size()
            && decomposed[index + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(decomposed[index], decomposed[index + 1]);
            width = 2;
        }
        // Only nonspacing marks go; spacing marks, such as many Indic vowel signs, still tell
        // words apart.
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing) {
            kept.append(decomposed.mid(index, width));
        }
        // The loop itself adds one, so this adds only the second unit of a pair.
        index += width - 1;
    }
    // Upper case first for the full mappings simple case folding lacks (ß and SS).
    return kept.toUpper().toCaseFolded();
}

} // namespace

std::string foldedForSearch(std::string_view text)
{
    // ASCII has no marks and folds to lower case: the common case skips the Unicode work.
    if (std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        // Must agree with what the slow path gives for ASCII, because a search folds its two sides
        // separately: "RESUME" folds here and "Résumé" through QString, and both have to come out
        // as "resume".
        std::string folded(text);
        std::transform(folded.begin(), folded.end(), folded.begin(), [](char byte) {
            return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
        });
        return folded;
    }
    return searchFolded(text).toStdString();
}

bool localizedStandardContains(std::string_view text, std::string_view part)
{
    const std::string needle = foldedForSearch(part);
    // The needle is empty for an empty `part` and also for one made only of nonspacing marks.
    // Without the test, find would report a match in any text. Comparing bytes is enough, as valid
    // UTF-8 cannot match from the middle of a character.
    return !needle.empty() && foldedForSearch(text).find(needle) != std::string::npos;
}

bool isWhitespace(char32_t codePoint)
{
    // A tab is a control character by category, so it is named separately. The range test comes
    // first to keep the decoder's invalid marker out of the category lookup. No-break and
    // ideographic spaces count as white space; a zero width space does not.
    return codePoint == U'\t' || (codePoint <= 0x10FFFF && QChar::category(codePoint) == QChar::Separator_Space);
}

bool isWhitespaceOrNewline(char32_t codePoint)
{
    // LF, VT, FF, CR and U+0085 are control characters by category, so the lookup below would miss
    // them.
    if ((codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85 || isWhitespace(codePoint)) {
        return true;
    }
    if (codePoint > 0x10FFFF) {
        return false;
    }
    const auto category = QChar::category(codePoint);
    // These two categories hold U+2028 and U+2029.
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

std::string trimmingWhitespace(std::string_view text)
{
    // Line breaks stop the trimming: " a\n " becomes "a\n".
    return trimming(text, isWhitespace);
}

std::string trimmingWhitespaceAndNewlines(std::string_view text)
{
    return trimming(text, isWhitespaceOrNewline);
}

std::string_view trimmedOfWhitespaceAndNewlines(std::string_view text)
{
    // Copies nothing, so the caller must keep the bytes of `text` alive while using the result.
    return trimmedPart(text, isWhitespaceOrNewline);
}

std::string trimmingSpacesAndTabs(std::string_view text)
{
    // Just these two characters; a no-break space at an end stays, unlike with trimmingWhitespace.
    return trimming(text, [](char32_t codePoint) { return codePoint == U' ' || codePoint == U'\t'; });
}

std::vector<std::string> splittingAtWhitespaceAndNewlines(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto [codePoint, length] = decodeAt(text, position);
        if (isWhitespaceOrNewline(codePoint)) {
            // Equal positions mean two separators in a row or one at the start, and no empty piece
            // is made for them. In "a  b" the first space ends "a" and moves the start to 2, the
            // second only moves it to 3.
            if (position > pieceStart) {
                pieces.emplace_back(text.substr(pieceStart, position - pieceStart));
            }
            pieceStart = position + length;
        }
        position += length;
    }
    // The last piece has no separator after it to close it. Text that ends in white space leaves
    // nothing here.
    if (text.size() > pieceStart) {
        pieces.emplace_back(text.substr(pieceStart));
    }
    return pieces;
}

bool isAlphabetic(char32_t codePoint)
{
    if (codePoint > 0x10FFFF) {
        return false;
    }
    // Letters and letter numbers are settled by category; the rest fall to the table, which was
    // derived without exactly these categories. U+0345, a mark, is found there, while the digit 5
    // is in neither.
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter: return true;
    default: return isOtherAlphabetic(codePoint);
    }
}

// Passes over digits, punctuation and bad bytes alike: "42 é" gives U+00E9. A bad byte moves the
// search on by one, so a valid character right after it is still found.
std::optional<char32_t> firstAlphabeticCodePoint(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        const auto [codePoint, length] = decodeAt(text, position);
        // An overlong encoding is no valid UTF-8 either.
        if (codePoint != invalidCodePoint && length == encodedLength(codePoint) && isAlphabetic(codePoint)) {
            return codePoint;
        }
        position += length;
    }
    return std::nullopt;
}

void appendUtf8(std::string& text, char32_t codePoint)
{
    // Surrogates and values above 0x10FFFF have no UTF-8 form; U+FFFD takes their place, so what
    // is appended is valid. The decoder's invalid marker ends up here too.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = 0xFFFD;
    }
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // The reverse of decodeAt: U+20AC gives 2, 0x02 and 0x2C in its three groups of bits,
        // hence E2 82 AC.
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isValidUtf8(std::string_view text)
{
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        if (lead < 0x80) {
            ++index;
            continue;
        }
        std::size_t length = 0;
        // Bounds for the second byte. Some lead bytes narrow them, which is enough to rule out
        // overlong forms, surrogates and values above 0x10FFFF without computing the code point.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only encode values below 0x80, which fit in one byte, so they are
        // refused along with stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would encode a value under 0x800, which is overlong;
            // after ED one above 9F would be a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After F0 a second byte below 90 would be overlong, under 0x10000; after F4 one above
            // 8F would pass 0x10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // Has to come before the reads below, which rely on the whole sequence being there.
        if (index + length > text.size()) {
            return false;
        }
        const auto second = static_cast<unsigned char>(text[index + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t offset = 2; offset < length; ++offset) {
            if (!isContinuationByte(static_cast<unsigned char>(text[index + offset]))) {
                return false;
            }
        }
        index += length;
    }
    return true;
}

std::string replacingInvalidUtf8(std::string_view text)
{
    // Valid text keeps its exact bytes and skips the two conversions through UTF-16.
    if (isValidUtf8(text)) {
        return std::string(text);
    }
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return decoded.toStdString();
}

bool isAlphanumeric(char32_t codePoint)
{
    if (codePoint > 0x10FFFF) {
        return false;
    }
    // Wider than isAlphabetic in taking marks and numbers of whatever kind, such as "²", but it
    // does not consult the table: the circled letter U+24B6, a symbol by category, is alphabetic
    // there and not alphanumeric here.
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}
