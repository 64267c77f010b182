#include "DoubleCopyKit/CopiedContentClassifier.h"

#include "Support/UnicodeText.h"

#include <QChar>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace {

struct Expressions {
    QRegularExpression email;
    QRegularExpression link;
    QRegularExpression phoneNumber;
};

QRegularExpression compiled(const char16_t* pattern)
{
    // Unicode properties, so that \s and the case-insensitive classes cover the whole
    // of Unicode and not only ASCII.
    QRegularExpression expression(QString::fromUtf16(pattern), QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

const Expressions& expressions()
{
    static const Expressions compiledOnce{
        .email = compiled(
            uR"re((?i)^[a-z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)+$)re"),
        .link = compiled(
            uR"re((?i)^(?:(?:https?://|www\.)[^\s]+|(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,63}(?:[/?#][^\s]*)?)$)re"),
        .phoneNumber = compiled(uR"re(^\+?(?:\([0-9]{1,4}\)|[0-9])[0-9\t ().-]*[0-9]$)re"),
    };
    return compiledOnce;
}

// Whether the text holds one of U+000A to U+000D, U+0085, U+2028 and U+2029 (the newlines
// of the trim set, without its spaces and tab), looked for in the UTF-8 as it is, so that a
// long text is never decoded.
bool containsLineBreak(std::string_view utf8)
{
    if (utf8.find_first_of("\n\v\f\r") != std::string_view::npos) {
        return true;
    }
    for (const std::string_view encoded : {"\u0085", "\u2028", "\u2029"}) {
        if (utf8.find(encoded) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool isPhoneNumber(const QString& text)
{
    if (!expressions().phoneNumber.match(text).hasMatch()) {
        return false;
    }
    const auto codePoints = text.toUcs4();
    const auto numeric = std::count_if(codePoints.begin(), codePoints.end(),
                                       [](char32_t codePoint) { return QChar::isNumber(codePoint); });
    return numeric >= 7 && numeric <= 15;
}

} // namespace

namespace CopiedContentClassifier {

CopiedContentType classify(std::string_view text)
{
    const std::string_view trimmedUtf8 = trimmedOfWhitespaceAndNewlines(text);
    if (trimmedUtf8.empty() || containsLineBreak(trimmedUtf8)) {
        return CopiedContentType::text;
    }
    const QString trimmed = QString::fromUtf8(trimmedUtf8.data(), static_cast<qsizetype>(trimmedUtf8.size()));
    if (expressions().email.match(trimmed).hasMatch()) {
        return CopiedContentType::email;
    }
    if (expressions().link.match(trimmed).hasMatch()) {
        return CopiedContentType::link;
    }
    if (isPhoneNumber(trimmed)) {
        return CopiedContentType::phoneNumber;
    }
    return CopiedContentType::text;
}

} // namespace CopiedContentClassifier
