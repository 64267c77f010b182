/*
 * Turns RTF markup into plain text. plainText finds the opening brace with rtfStart and hands the
 * document to an RTFTextExtractor, whose loop sends braces to the group stack, backslashes to
 * readControl and other bytes to writeByte. Text bytes collect under one code page until a
 * character, a change of code page or the end flushes them through the decoder into output_. Code
 * that appends to output_ directly must flush first or know that nothing is pending, or the text
 * comes out in the wrong order. Hidden and skipped content is still parsed, because its braces
 * must balance.
 */
#include "Services/RTFPlainTextReader.h"

#include "Services/CodePageDecoder.h"
#include "Services/RTFReadingError.h"

#include "Support/UnicodeText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t maximumGroupDepth = 1024;
constexpr std::size_t maximumControlWordLetters = 32;
// Ten digits reach at most 9,999,999,999, which fits std::int64_t, so readControlWord needs no
// overflow check.
constexpr std::size_t maximumParameterDigits = 10;
constexpr int defaultCodePage = 1252;
constexpr char32_t rtfReplacementCharacter = 0xFFFD;

// Groups whose content a reader never shows as text: tables, document information,
// pictures and embedded data, headers and footers, notes, field instructions, index
// and contents entries. A group that starts with \* is left out as well.
const std::unordered_set<std::string_view>& skippedDestinations()
{
    // Matching is exact and case-sensitive. A field's instruction (fldinst) is listed but its
    // result (fldrslt) is not, so the visible text of a link stays in the output.
    static const std::unordered_set<std::string_view> names = {
        "aftncn",
        "aftnsep",
        "aftnsepc",
        "annotation",
        "atnauthor",
        "atndate",
        "atnicn",
        "atnid",
        "atnparent",
        "atnref",
        "atntime",
        "atrfend",
        "atrfstart",
        "author",
        "background",
        "bkmkend",
        "bkmkstart",
        "blipuid",
        "buptim",
        "category",
        "colorschememapping",
        "colortbl",
        "comment",
        "company",
        "creatim",
        "datafield",
        "datastore",
        "do",
        "doccomm",
        "docvar",
        "falt",
        "fchars",
        "fldinst",
        "filetbl",
        "fontemb",
        "fontfile",
        "footer",
        "footerf",
        "footerl",
        "footerr",
        "footnote",
        "ftncn",
        "ftnsep",
        "ftnsepc",
        "generator",
        "header",
        "headerf",
        "headerl",
        "headerr",
        "hlinkbase",
        "info",
        "keywords",
        "latentstyles",
        "lchars",
        "listoverridetable",
        "listtable",
        "manager",
        "nonshppict",
        "objalias",
        "objclass",
        "objdata",
        "objname",
        "objsect",
        "objtime",
        "operator",
        "panose",
        "passwordhash",
        "pgdsctbl",
        "pict",
        "pn",
        "printim",
        "private",
        "protusertbl",
        "revtbl",
        "revtim",
        "rsidtbl",
        "shpinst",
        "shppict",
        "shprslt",
        "stylesheet",
        "subject",
        "tc",
        "template",
        "themedata",
        "title",
        "txe",
        "userprops",
        "wgrffmtfilter",
        "xe",
        "xmlnstbl",
    };
    return names;
}

// The code page of a font's character set (\fcharsetN); none means the document's own.
std::optional<int> codePageOfCharacterSet(std::int64_t characterSet)
{
    switch (characterSet) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    // Character sets without an entry, 0 among them, leave the choice to the document's code page.
    default: return std::nullopt;
    }
}

bool isLetter(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

std::optional<int> hexValue(char character)
{
    if (isDigit(character)) {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return std::nullopt;
}

int clampedToInt(std::int64_t value)
{
    // A parameter can have ten digits, so 9999999999 becomes 2147483647 here instead of wrapping
    // round to some unrelated font or code page number.
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Words in a fontTable group describe fonts and its text is not shown; in a skipped group words
// have no effect at all. Both last until closeGroup restores the outer state.
enum class Destination { text, fontTable, skipped };

// What a group inherits from the group around it and gets back when it ends.
struct GroupState {
    Destination destination = Destination::text;
    int unicodeFallbackLength = 1;
    std::optional<int> font;
    bool hidden = false;
};

// Both values may be present: codePage comes from \cpg and wins over characterSetCodePage from
// \fcharset. With neither, the document's code page applies.
struct FontEncoding {
    std::optional<int> characterSetCodePage;
    std::optional<int> codePage;
};

// The name is a view into the document, not a copy. A missing parameter differs from zero: \v
// hides text while \v0 shows it again.
struct ControlWord {
    std::string_view name;
    std::optional<std::int64_t> parameter;
};

// One pass over the document with an explicit stack of groups. Text bytes wait in
// `pendingBytes_` until something else is written, so that multi-byte characters
// written as several \'hh escapes decode together.
class RTFTextExtractor {
public:
    explicit RTFTextExtractor(std::string_view document) : document_(document) {}

    std::string run(std::size_t start)
    {
        // The start must be the document's opening brace. The first step then pushes a group, and
        // the stack is empty again exactly when that brace is closed; whatever follows it is not
        // read.
        position_ = start;
        while (position_ < document_.size()) {
            const char character = document_[position_];
            switch (character) {
            case '{':
                ++position_;
                openGroup();
                break;
            case '}':
                ++position_;
                if (closeGroup()) {
                    return finish();
                }
                break;
            case '\\':
                ++position_;
                readControl();
                break;
            // Raw line breaks only wrap the RTF source. Line breaks in the text come from control
            // words such as \par.
            case '\r':
            case '\n': ++position_; break;
            default:
                ++position_;
                // The cast matters where char is signed: bytes from 0x80 up would otherwise
                // compare as negative and be dropped with the control characters.
                if (static_cast<unsigned char>(character) >= 0x20 || character == '\t') {
                    writeByte(character);
                }
                break;
            }
        }
        // A document that ends before its last closing brace keeps the text read so far.
        return finish();
    }

private:
    void openGroup()
    {
        if (groups_.size() == maximumGroupDepth) {
            throw RTFReadingError("The RTF document nests groups more than 1024 levels deep.");
        }
        // The new group starts with a copy of the current settings. Pending bytes are not flushed,
        // so a multi-byte character may continue across a brace.
        groups_.push_back(state_);
        fallbackToSkip_ = 0;
    }

    // Returns whether the group that ended was the document itself.
    bool closeGroup()
    {
        if (groups_.empty()) {
            return true;
        }
        state_ = groups_.back();
        groups_.pop_back();
        fallbackToSkip_ = 0;
        return groups_.empty();
    }

    void readControl()
    {
        if (position_ >= document_.size()) {
            return;
        }
        if (!isLetter(document_[position_])) {
            readControlSymbol();
            return;
        }
        const ControlWord word = readControlWord();
        // Binary data must be passed over before any other check, even in skipped groups, because
        // its bytes can look like braces or backslashes. A negative length counts as zero and one
        // past the end is cut to what is left. The word and its data together use up one fallback
        // character.
        if (word.name == "bin") {
            const auto length = static_cast<std::size_t>(std::max<std::int64_t>(word.parameter.value_or(0), 0));
            position_ += std::min(length, document_.size() - position_);
            skipFallback();
            return;
        }
        // A whole control word counts as one fallback character, and its effect is dropped with
        // it.
        if (skipFallback()) {
            return;
        }
        if (state_.destination == Destination::skipped) {
            return;
        }
        // A listed name skips the rest of its group wherever it appears in it, not only as the
        // first word.
        if (skippedDestinations().contains(word.name)) {
            state_.destination = Destination::skipped;
        } else if (word.name == "fonttbl") {
            state_.destination = Destination::fontTable;
        } else if (state_.destination == Destination::fontTable) {
            // Kept apart from applyTextWord because \f has two meanings: here it names the font
            // being defined, in text it selects one.
            applyFontTableWord(word);
        } else {
            applyTextWord(word);
        }
    }

    ControlWord readControlWord()
    {
        const std::size_t nameStart = position_;
        while (position_ < document_.size() && isLetter(document_[position_])) {
            ++position_;
        }
        if (position_ - nameStart > maximumControlWordLetters) {
            throw RTFReadingError("The RTF document contains a control word longer than 32 letters.");
        }
        ControlWord word{.name = document_.substr(nameStart, position_ - nameStart), .parameter = std::nullopt};
        bool negative = false;
        // A minus sign belongs to the word only when a digit follows; otherwise it stays in place
        // and is read as text.
        if (position_ + 1 < document_.size() && document_[position_] == '-' && isDigit(document_[position_ + 1])) {
            negative = true;
            ++position_;
        }
        const std::size_t digitsStart = position_;
        std::int64_t value = 0;
        while (position_ < document_.size() && isDigit(document_[position_])) {
            if (position_ - digitsStart == maximumParameterDigits) {
                throw RTFReadingError("The RTF document contains a number longer than 10 digits.");
            }
            value = value * 10 + (document_[position_] - '0');
            ++position_;
        }
        if (position_ > digitsStart) {
            word.parameter = negative ? -value : value;
        }
        // One space ends the control word and is not text. A second space is kept, so "\b  x"
        // yields " x".
        if (position_ < document_.size() && document_[position_] == ' ') {
            ++position_;
        }
        return word;
    }

    void readControlSymbol()
    {
        const char symbol = document_[position_++];
        if (symbol == '\'') {
            std::optional<int> byte = readHexByte();
            // The fallback is counted first, so a malformed or zero escape uses up a fallback
            // character too. Zero bytes never reach the text.
            if (!skipFallback() && byte.has_value() && *byte != 0) {
                writeByte(static_cast<char>(*byte));
            }
            return;
        }
        if (skipFallback()) {
            return;
        }
        switch (symbol) {
        // Marks the current group only; closeGroup brings back the destination of the group around
        // it.
        case '*': state_.destination = Destination::skipped; break;
        case '\\':
        case '{':
        // These go through writeByte, not writeCharacter, because they may complete a pending
        // multi-byte character: in code page 932 the backslash value 0x5C can be a second byte.
        case '}': writeByte(symbol); break;
        case '~': writeCharacter(0x00A0); break;
        case '_': writeCharacter(0x2011); break;
        case '\r':
        // A backslash before CR LF gives one line break: the CR is taken here, and run drops the
        // LF.
        case '\n': writeCharacter('\n'); break;
        default: break; // \- (optional hyphen), \: and \| show nothing
        }
    }

    // Two hex digits; a malformed escape reads as nothing.
    std::optional<int> readHexByte()
    {
        int value = 0;
        for (int digit = 0; digit < 2; ++digit) {
            if (position_ >= document_.size()) {
                return std::nullopt;
            }
            const std::optional<int> nibble = hexValue(document_[position_]);
            if (!nibble.has_value()) {
                // The offending character is not consumed, so in "\'e}" the brace still closes its
                // group. A valid "\'e9" gives 14 * 16 + 9 = 233.
                return std::nullopt;
            }
            value = value * 16 + *nibble;
            ++position_;
        }
        return value;
    }

    void applyFontTableWord(const ControlWord& word)
    {
        if (word.name == "f") {
            // Remembered for the \fcharset and \cpg words that follow, which carry no font number
            // of their own and are ignored before the first \f.
            definedFont_ = clampedToInt(word.parameter.value_or(0));
        } else if (word.name == "fcharset" && definedFont_.has_value()) {
            fonts_[*definedFont_].characterSetCodePage = codePageOfCharacterSet(word.parameter.value_or(0));
        } else if (word.name == "cpg" && definedFont_.has_value()) {
            fonts_[*definedFont_].codePage = clampedToInt(word.parameter.value_or(0));
        }
    }

    void applyTextWord(const ControlWord& word)
    {
        const std::string_view name = word.name;
        if (name == "par" || name == "line" || name == "sect" || name == "page") {
            writeCharacter('\n');
        } else if (name == "tab") {
            writeCharacter('\t');
        } else if (name == "cell" || name == "nestcell") {
            writeCharacter('\t');
            // Remembers where the separator ends, so that endRow can tell whether anything was
            // written after it.
            cellSeparatorEnd_ = output_.size();
        } else if (name == "row" || name == "nestrow") {
            endRow();
        } else if (name == "u" && word.parameter.has_value()) {
            writeUnicodeEscape(*word.parameter);
        } else if (name == "uc") {
            // A negative count becomes zero, since skipFallback counts down to exactly zero.
            state_.unicodeFallbackLength = clampedToInt(std::max<std::int64_t>(word.parameter.value_or(1), 0));
        } else if (name == "f") {
            state_.font = clampedToInt(word.parameter.value_or(0));
        } else if (name == "plain") {
            // Before any \deff the default font is empty, and text then uses the document's code
            // page.
            state_.font = defaultFont_;
            state_.hidden = false;
        } else if (name == "v") {
            state_.hidden = word.parameter.value_or(1) != 0;
        } else if (name == "deff") {
            defaultFont_ = clampedToInt(word.parameter.value_or(0));
            state_.font = defaultFont_;
        } else if (name == "ansi") {
            documentCodePage_ = defaultCodePage;
        } else if (name == "ansicpg") {
            // The last of these words wins: "\ansi\ansicpg1251" ends with 1251, the reverse order
            // with 1252.
            documentCodePage_ = clampedToInt(word.parameter.value_or(defaultCodePage));
        } else if (name == "mac") {
            documentCodePage_ = 10000;
        } else if (name == "pc") {
            documentCodePage_ = 437;
        } else if (name == "pca") {
            documentCodePage_ = 850;
        } else if (std::optional<char32_t> character = namedCharacter(name)) {
            writeCharacter(*character);
        }
    }

    static std::optional<char32_t> namedCharacter(std::string_view name)
    {
        if (name == "emdash")
            return 0x2014;
        if (name == "endash")
            return 0x2013;
        if (name == "emspace")
            return 0x2003;
        if (name == "enspace")
            return 0x2002;
        if (name == "qmspace")
            return 0x2005;
        if (name == "bullet")
            return 0x2022;
        if (name == "lquote")
            return 0x2018;
        if (name == "rquote")
            return 0x2019;
        if (name == "ldblquote")
            return 0x201C;
        if (name == "rdblquote")
            return 0x201D;
        if (name == "zwj")
            return 0x200D;
        if (name == "zwnj")
            return 0x200C;
        if (name == "ltrmark")
            return 0x200E;
        if (name == "rtlmark")
            return 0x200F;
        // Words without a meaning here are ignored, while the text after them is still shown.
        return std::nullopt;
    }

    // \uN: N is a signed 16-bit value; the characters after it that stand in for it
    // (as many as \ucN says) are passed over.
    void writeUnicodeEscape(std::int64_t parameter)
    {
        const std::int64_t value = parameter < 0 ? parameter + 65536 : parameter;
        // Set before the checks below, so the fallback is passed over even when the escape itself
        // writes nothing.
        fallbackToSkip_ = state_.unicodeFallbackLength;
        if (!isShown()) {
            return;
        }
        if (value <= 0 || value > 0x10FFFF) {
            if (value != 0) {
                writeCharacter(rtfReplacementCharacter);
            }
            return;
        }
        const auto codePoint = static_cast<char32_t>(value);
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            // Writes out earlier text, and an earlier unpaired high surrogate as U+FFFD, before
            // this one is held. Pending bytes and a held surrogate therefore never exist together.
            flushPendingText();
            highSurrogate_ = codePoint;
        } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF && highSurrogate_.has_value()) {
            const char32_t combined = 0x10000 + ((*highSurrogate_ - 0xD800) << 10) + (codePoint - 0xDC00);
            highSurrogate_.reset();
            appendUtf8(output_, combined);
        } else {
            // A lone low surrogate becomes U+FFFD through appendUtf8.
            writeCharacter(codePoint);
        }
    }

    // Consumes one character of a \u escape's fallback text, if one is due.
    bool skipFallback()
    {
        if (fallbackToSkip_ == 0) {
            return false;
        }
        --fallbackToSkip_;
        return true;
    }

    bool isShown() const { return state_.destination == Destination::text && !state_.hidden; }

    void writeByte(char byte)
    {
        if (skipFallback() || !isShown()) {
            return;
        }
        const int codePage = currentCodePage();
        // A held surrogate is now known to be unpaired, and bytes of different code pages cannot
        // be decoded together. A font change that keeps the code page does not split the run.
        if (highSurrogate_.has_value() || (!pendingBytes_.empty() && codePage != pendingCodePage_)) {
            flushPendingText();
        }
        pendingCodePage_ = codePage;
        pendingBytes_ += byte;
    }

    void writeCharacter(char32_t character)
    {
        if (!isShown()) {
            return;
        }
        flushPendingText();
        appendUtf8(output_, character);
    }

    // A row's last cell separator becomes the row's line break.
    void endRow()
    {
        if (!isShown()) {
            return;
        }
        // The flush must come before the comparison, so that text after the last separator counts.
        // "a\cell b\cell\row" gives "a", tab, "b", line feed; with text after the last \cell, the
        // line feed is added instead.
        flushPendingText();
        if (cellSeparatorEnd_ == output_.size() && !output_.empty()) {
            output_.back() = '\n';
        } else {
            output_ += '\n';
        }
    }

    void flushPendingText()
    {
        if (!pendingBytes_.empty()) {
            decoder_.decode(pendingCodePage_, pendingBytes_, output_);
            pendingBytes_.clear();
        }
        if (highSurrogate_.has_value()) {
            appendUtf8(output_, rtfReplacementCharacter);
            highSurrogate_.reset();
        }
    }

    int currentCodePage() const
    {
        // Looked up when text is written rather than when \f is read, so a font may be selected,
        // as \deff does, before the font table defines it.
        if (state_.font.has_value()) {
            if (const auto font = fonts_.find(*state_.font); font != fonts_.end()) {
                if (font->second.codePage.has_value()) {
                    return *font->second.codePage;
                }
                if (font->second.characterSetCodePage.has_value()) {
                    return *font->second.characterSetCodePage;
                }
            }
        }
        return documentCodePage_;
    }

    std::string finish()
    {
        flushPendingText();
        // Leaves output_ moved from, so an extractor serves for one run.
        return std::move(output_);
    }

    std::string_view document_;
    std::size_t position_ = 0;
    std::vector<GroupState> groups_;
    // The settings in force now; groups_ holds those of the enclosing groups, innermost last.
    GroupState state_;
    std::string output_;
    std::string pendingBytes_;
    int pendingCodePage_ = defaultCodePage;
    std::optional<char32_t> highSurrogate_;
    std::int64_t fallbackToSkip_ = 0;
    // The initial value matches no output size, so a row without any cell before it gets a line
    // feed of its own.
    std::size_t cellSeparatorEnd_ = std::string::npos;
    int documentCodePage_ = defaultCodePage;
    std::optional<int> defaultFont_;
    std::optional<int> definedFont_;
    std::unordered_map<int, FontEncoding> fonts_;
    CodePageDecoder decoder_;
};

// Where the document's opening "{\rtf" starts, after an optional byte-order mark and
// white space.
std::optional<std::size_t> rtfStart(std::string_view document)
{
    std::size_t position = 0;
    if (document.starts_with("\xEF\xBB\xBF")) {
        position = 3;
    }
    while (position < document.size()
           && (document[position] == ' ' || document[position] == '\t' || document[position] == '\r'
               || document[position] == '\n')) {
        ++position;
    }
    // The version digit is not checked, so "{\rtf1" and a bare "{\rtf" both pass.
    if (document.substr(position).starts_with("{\\rtf")) {
        return position;
    }
    return std::nullopt;
}

} // namespace

std::string RTFPlainTextReader::plainText(std::string_view document)
{
    const std::optional<std::size_t> start = rtfStart(document);
    if (!start.has_value()) {
        throw RTFReadingError("The file is not a valid RTF document.");
    }
    return RTFTextExtractor(document).run(*start);
}
