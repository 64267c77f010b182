#include "Views/Settings/Pages/AboutVersionText.h"

#include "Support/UnicodeText.h"

#include <QCoreApplication>

std::string AboutVersionText::make(const std::optional<std::string>& version)
{
    // The trimmed copy only tells a blank version; the line shows the version as stored.
    if (!version || trimmingWhitespaceAndNewlines(*version).empty()) {
        return "Version —";
    }
    return "Version " + *version;
}

std::string AboutVersionText::current()
{
    const QString version = QCoreApplication::applicationVersion();
    return make(version.isEmpty() ? std::nullopt : std::optional(version.toStdString()));
}
