#include "ChatGPTAuthKit/FormURLEncoding.h"

#include "Support/UnicodeText.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>

namespace {

bool staysUnencoded(char32_t codePoint)
{
    if (codePoint == '-' || codePoint == '.' || codePoint == '_' || codePoint == '~') {
        return true;
    }
    return isAlphanumeric(codePoint);
}

std::string percentEncoded(std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char32_t codePoint : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
        std::string bytes;
        appendUtf8(bytes, codePoint);
        if (staysUnencoded(codePoint)) {
            encoded += bytes;
            continue;
        }
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace

std::string formURLEncoded(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::vector<std::string> pairs;
    pairs.reserve(fields.size());
    for (const auto& [name, value] : fields) {
        pairs.push_back(percentEncoded(name) + "=" + percentEncoded(value));
    }
    std::sort(pairs.begin(), pairs.end());
    std::string body;
    for (const auto& pair : pairs) {
        if (!body.empty()) {
            body += '&';
        }
        body += pair;
    }
    return body;
}
