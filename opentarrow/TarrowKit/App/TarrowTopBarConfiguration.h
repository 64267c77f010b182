#pragma once

#include "TarrowKit/App/TarrowViewBuilder.h"

#include <functional>
#include <optional>
#include <string>

class AppState;

// The top bar of the expanded panel.
struct TarrowTopBarConfiguration {
    // The whole content column, or the width of the bar's content.
    enum class Width { contentColumn, intrinsic };

    bool showsTopBar = true;
    // The settings button, and whether a settings request is honoured.
    bool showsSettings = true;
    // When set, a settings request calls it instead of showing the settings.
    std::function<void()> onSettingsRequest;
    bool showsStatusBanner = true;
    // May be called on any thread.
    std::function<std::string(const AppState&)> leadingTitle = [](const AppState&) { return std::string("Home"); };
    // A symbol name.
    std::optional<std::string> leadingIcon;
    TarrowViewBuilder trailingItems;
    Width width = Width::contentColumn;

    static const TarrowTopBarConfiguration& default_()
    {
        static const TarrowTopBarConfiguration value{};
        return value;
    }
};
