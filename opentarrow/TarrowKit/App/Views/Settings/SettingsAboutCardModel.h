#pragma once

#include "TarrowKit/App/Modules/TarrowHostBranding.h"

#include <QString>

#include <optional>

// What the settings' about card says beside the host's name.
namespace SettingsAboutCardModel {

// The application's short version: QCoreApplication's version, none while it is unset (empty).
std::optional<QString> applicationShortVersion();
// The version shown after "v": the short version unchanged when there is one (even empty),
// else "0.1.0".
QString version(const std::optional<QString>& shortVersion);
// The host's tagline, else the shell's own sentence.
QString tagline(const TarrowHostBranding& branding);

} // namespace SettingsAboutCardModel
