/*
 * Looks up the user's data folder through Qt, then joins the history folder's path onto it.
 */
#include "Services/OrvaneHistoryLocation.h"

#include <QDir>
#include <QStandardPaths>

std::filesystem::path OrvaneHistoryLocation::defaultDirectory()
{
    const QString dataLocation = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return directory(std::filesystem::path(dataLocation.toStdString()));
}

std::filesystem::path OrvaneHistoryLocation::directory(const std::filesystem::path& dataLocation)
{
    // An empty base would leave the result relative, org.orvane.Orvane/OrvaneHistory, and so
    // dependent on the working directory.
    const std::filesystem::path base = dataLocation.empty()
                                           ? std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "share"
                                           : dataLocation;
    return base / applicationIdentifier / "OrvaneHistory";
}
