/*
 * Supplies the about card's version and tagline, each with a built-in fallback for a missing
 * value.
 */
#include "TarrowKit/App/Views/Settings/SettingsAboutCardModel.h"

#include <QCoreApplication>

namespace SettingsAboutCardModel {

std::optional<QString> applicationShortVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? std::nullopt : std::optional(version);
}

QString version(const std::optional<QString>& shortVersion)
{
    return shortVersion.value_or(QStringLiteral("0.1.0"));
}

QString tagline(const TarrowHostBranding& branding)
{
    // Tests for presence, not content: a tagline that is set but empty is returned as it is.
    if (branding.hostTagline) {
        return QString::fromStdString(*branding.hostTagline);
    }
    return QStringLiteral("A demo panel app built with OpenTarrow, an open-source framework for Linux panel apps.");
}

} // namespace SettingsAboutCardModel
