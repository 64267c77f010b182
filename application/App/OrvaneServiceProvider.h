#pragma once

#include "DoubleCopyKit/CopySourceApplication.h"
#include "Support/LifetimeGuard.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Takes files handed to the application from outside (the file manager) and hands them on as file
// URLs with the application they came from and how they came. The handler and the source resolver act on an owner
// (the runtime) that the provider may outlive: once the owner is gone, requests are answered with
// the channel's closing message and nothing is resolved or handed on.
class OrvaneServiceProvider {
public:
    // Offered: a desktop entry handed them over ("Open With", or a double click a file manager
    // remembers after one); the panel shows them and sends them only when the person asks.
    // Sent: a file manager's per-file action or `orvane --summarize-files`, chosen for these
    // files each time; summarized at once.
    enum class HandOver { offered, sent };
    using OnFiles = std::function<void(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source,
                                       HandOver handOver)>;
    using SourceResolver = std::function<std::optional<CopySourceApplication>()>;

    static constexpr const char* noFilesMessage = "No files to summarize.";

    OrvaneServiceProvider(OnFiles onFiles, SourceResolver source, LifetimeGuard::Watcher owner);

    // Each argument must be an absolute path or a local "file://" URL; anything else (or nothing)
    // makes the request empty, answered with "No files to summarize.". Otherwise calls the handler
    // once with every file, in order, and answers none.
    std::optional<std::string> takeFiles(const std::vector<std::string>& arguments, HandOver handOver);

private:
    OnFiles onFiles_;
    SourceResolver source_;
    LifetimeGuard::Watcher owner_;
};
