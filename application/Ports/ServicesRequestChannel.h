#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where requests from outside the running application arrive: files handed over by a desktop
// entry (the file manager's "Open With"), which the panel offers to summarize; files sent by a
// file manager's per-file action or `orvane --summarize-files`, summarized at once; a second
// start's request to show the panel; and `orvane --toggle-panel`'s request to toggle it as the
// global shortcut does.
// The installed handler gets each request's arguments and answers with an error text, or none
// when it accepted them. Requests that arrive before a handler is installed wait for it. Main
// thread only.
class ServicesRequestChannel {
public:
    using Handler = std::function<std::optional<std::string>(const std::vector<std::string>& arguments)>;

    // The one argument of a second start's request: show the panel. Never a file argument, which
    // is an absolute path or a "file:" URL.
    static constexpr const char* showPanelRequest = "show";
    // The one argument of `orvane --toggle-panel`'s request: what the global shortcut's press
    // does (a command a person binds to a key where the shortcut cannot be grabbed).
    static constexpr const char* togglePanelRequest = "toggle";

    // The first argument of a request that hands over the files after it to be offered in the
    // panel, not sent.
    static constexpr const char* offerFilesRequest = "offer";

    // The answer to a request that arrives while the application quits.
    static constexpr const char* closedMessage = "Orvane is quitting. Send the files again once it has started.";

    virtual ~ServicesRequestChannel() = default;

    // Installs the handler; a later call replaces it, and an empty one takes it back.
    virtual void install(Handler handler) = 0;
};
