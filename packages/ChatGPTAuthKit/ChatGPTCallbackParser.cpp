/*
 * Decides whether a URL is the sign-in's redirect and turns its query into an authorization code
 * or a typed failure. parse runs matches first, so the query of a URL that is not the callback is
 * never read. It then groups the query's values by name and picks its answer in a fixed order:
 * repeated names, state, provider error, code. The address is compared with one redirect URL that
 * is built on first use and shared by later calls.
 */
#include "ChatGPTAuthKit/ChatGPTCallbackParser.h"

#include "ChatGPTAuthKit/ChatGPTOAuthEndpoints.h"
#include "Support/UnicodeText.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

// Carries the first callback port, but matches never compares that port: it checks the URL's port
// against its own list.
const QUrl& referenceRedirect()
{
    static const QUrl url(QString::fromStdString(ChatGPTOAuthEndpoints::redirectURI()), QUrl::StrictMode);
    return url;
}

// Percent-decoded as a query component: a "+" stays a "+".
std::string decodedQueryComponent(QByteArrayView encoded)
{
    return replacingInvalidUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()).toStdString());
}

// Every value of each name, in order; an item without "=" has the empty value.
std::map<std::string, std::vector<std::string>> queryItemsByName(const QUrl& url)
{
    std::map<std::string, std::vector<std::string>> items;
    if (!url.isValid() || !url.hasQuery()) {
        return items;
    }
    // Kept encoded until after the split: in "code=a%26b" the escaped ampersand stays inside the
    // value "a&b" instead of starting a new item.
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray& item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        // Splits at the first "=" only, so "code=a=b" has the value "a=b".
        const QByteArrayView name = equals < 0 ? QByteArrayView(item) : QByteArrayView(item).first(equals);
        const QByteArrayView value = equals < 0 ? QByteArrayView() : QByteArrayView(item).sliced(equals + 1);
        items[decodedQueryComponent(name)].push_back(decodedQueryComponent(value));
    }
    return items;
}

} // namespace

bool ChatGPTCallbackParser::matches(const QUrl& url)
{
    return matches(url, ChatGPTOAuthEndpoints::callbackPorts);
}

bool ChatGPTCallbackParser::matches(const QUrl& url, std::span<const std::uint16_t> ports)
{
    const QUrl& reference = referenceRedirect();
    if (!url.isValid() || !reference.isValid()) {
        return false;
    }
    if (url.scheme() != reference.scheme() || url.host().toLower() != reference.host().toLower()) {
        return false;
    }
    if (!url.userName().isEmpty() || !url.password().isEmpty()) {
        return false;
    }
    // Gives -1 when the URL names no port, so such a URL is refused whatever the list holds.
    const int port = url.port();
    if (port < 0 || port > 65535 || std::find(ports.begin(), ports.end(), port) == ports.end()) {
        return false;
    }
    return url.path(QUrl::FullyDecoded) == reference.path(QUrl::FullyDecoded);
}

std::expected<ChatGPTAuthorizationCode, ChatGPTCallbackError>
ChatGPTCallbackParser::parse(const QUrl& url, std::string_view expectedState)
{
    if (!matches(url)) {
        return std::unexpected(ChatGPTCallbackError::invalidRedirect());
    }
    const auto items = queryItemsByName(url);
    // Runs before the state check, so a repeated "state" is a malformed response, not a mismatch,
    // even if both values are equal. Other names may repeat.
    for (const char* name : {"state", "code", "error", "error_description"}) {
        const auto found = items.find(name);
        if (found != items.end() && found->second.size() > 1) {
            return std::unexpected(ChatGPTCallbackError::malformedResponse());
        }
    }
    const auto first = [&](const char* name) -> std::optional<std::string> {
        const auto found = items.find(name);
        return found == items.end() ? std::nullopt : std::optional(found->second.front());
    };

    const auto state = first("state");
    if (!state || *state != expectedState) {
        return std::unexpected(ChatGPTCallbackError::stateMismatch());
    }
    // An empty "error=" counts as no error, and the code is still looked at.
    if (const auto error = first("error"); error && !error->empty()) {
        const auto description = first("error_description");
        const std::string trimmed = description ? trimmingWhitespaceAndNewlines(*description) : std::string();
        // A blank description falls back to the error code, so the message is not empty.
        return std::unexpected(ChatGPTCallbackError::serverError(trimmed.empty() ? *error : trimmed));
    }
    if (const auto code = first("code"); code && !code->empty()) {
        return ChatGPTAuthorizationCode{*code};
    }
    return std::unexpected(ChatGPTCallbackError::missingCode());
}
