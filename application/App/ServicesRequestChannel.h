#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where requests from outside the running application arrive: files sent from the file manager's
// "Open With" or from `orvane --summarize-files`. The installed handler gets each request's
// arguments and answers with an error text, or none when it accepted them. Requests that arrive
// before a handler is installed wait for it. Main thread only.
class ServicesRequestChannel {
public:
    using Handler = std::function<std::optional<std::string>(const std::vector<std::string>& arguments)>;

    virtual ~ServicesRequestChannel() = default;

    // Installs the handler; a later call replaces it.
    virtual void install(Handler handler) = 0;
};
