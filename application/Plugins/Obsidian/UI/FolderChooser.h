#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

class QWidget;

// Asks the person for one folder. The answer comes once, later, on the main thread: the chosen
// paths (none when the person cancelled) or the chooser's own failure text.
class FolderChooser {
public:
    struct Failure {
        std::string message;
    };
    using Answer = std::variant<std::vector<std::string>, Failure>;
    using Completion = std::function<void(Answer)>;

    virtual ~FolderChooser() = default;

    // Opens the chooser over `owner`'s window without waiting for it.
    virtual void chooseFolder(QWidget* owner, Completion completion) = 0;
};
