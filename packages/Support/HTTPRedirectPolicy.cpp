/*
 * Decides whether a redirect may be followed by reducing URLs to scheme, host and port and
 * comparing those. The target is parsed first, so an unusable one is refused under every policy;
 * the alternative held in the variant then picks the test.
 */
#include "Support/HTTPRedirectPolicy.h"

#include <QUrl>

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

using Origin = std::tuple<QString, QString, int>;

// Scheme, host (both in lower case) and port of an absolute HTTP or HTTPS URL without
// user name or password.
std::optional<Origin> origin(std::string_view text)
{
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (scheme != "http" && scheme != "https")) {
        return std::nullopt;
    }
    // The default port is filled in, so an HTTPS URL without a port equals one naming 443.
    return Origin{scheme, url.host().toLower(), url.port(scheme == "https" ? 443 : 80)};
}

bool isLoopbackHost(const QString& host)
{
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

} // namespace

bool HTTPRedirectPolicy::follows(std::string_view from, std::string_view to) const
{
    const auto target = origin(to);
    if (!target) {
        return false;
    }
    if (std::holds_alternative<FollowSameOrigin>(value)) {
        // An unusable source gives nullopt, which cannot equal the target, known to hold a value
        // here.
        return origin(from) == target;
    }
    if (std::holds_alternative<FollowSecure>(value)) {
        const auto source = origin(from);
        if (!source) {
            return false;
        }
        if (isLoopbackHost(std::get<1>(*source))) {
            return isLoopbackHost(std::get<1>(*target));
        }
        return std::get<0>(*target) == "https";
    }
    if (const auto* allowed = std::get_if<FollowTo>(&value)) {
        // Likewise, an entry that does not parse matches nothing.
        return std::any_of(allowed->origins.begin(), allowed->origins.end(),
                           [&](const std::string& entry) { return origin(entry) == target; });
    }
    return false;
}
