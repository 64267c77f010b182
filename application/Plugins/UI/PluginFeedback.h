#pragma once

#include <string>

// The last outcome a plug-in settings editor shows: a save, a folder choice or a disconnect.
struct PluginFeedback {
    std::string message;
    bool isError = false;
};
