#pragma once

#include "Ports/UpdateConfiguration.h"
#include "Ports/UpdateConfigurationIssue.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>

// Checks a build's update settings before the updater starts. Header-only: the Linux
// updater checks file URLs and decodes the key with the same rules.
class UpdateConfigurationValidator {
public:
    // noFeed when the build names none; invalidFeed unless the feed is an HTTPS URL, or
    // plain HTTP on 127.0.0.1, localhost or ::1; missingPublicKey unless the key is 32
    // bytes of base64.
    static std::optional<UpdateConfigurationIssue> issue(const UpdateConfiguration& configuration);

    // Whether `url` may serve the feed or an update file: HTTPS, or plain HTTP on
    // loopback.
    static bool isAllowedURL(const std::string& url);
    // The public key's 32 bytes; nullopt when the text is not exactly that in base64.
    static std::optional<std::string> decodedPublicKey(const std::string& publicKey);
};

namespace update_configuration_detail {

// A reference to a build setting that was never filled in.
inline bool holdsUnexpandedSetting(const std::string& text)
{
    return text.find("$(") != std::string::npos;
}

} // namespace update_configuration_detail

inline bool UpdateConfigurationValidator::isAllowedURL(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host().toLower();
    return scheme == "https" || (scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "::1"));
}

inline std::optional<std::string> UpdateConfigurationValidator::decodedPublicKey(const std::string& publicKey)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(publicKey), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32) {
        return std::nullopt;
    }
    return decoded.decoded.toStdString();
}

inline std::optional<UpdateConfigurationIssue>
UpdateConfigurationValidator::issue(const UpdateConfiguration& configuration)
{
    if (configuration.feedURL.empty()) {
        return UpdateConfigurationIssue::noFeed;
    }
    if (update_configuration_detail::holdsUnexpandedSetting(configuration.feedURL)
        || !isAllowedURL(configuration.feedURL)) {
        return UpdateConfigurationIssue::invalidFeed;
    }
    if (configuration.publicKey.empty() || update_configuration_detail::holdsUnexpandedSetting(configuration.publicKey)
        || !decodedPublicKey(configuration.publicKey)) {
        return UpdateConfigurationIssue::missingPublicKey;
    }
    return std::nullopt;
}
