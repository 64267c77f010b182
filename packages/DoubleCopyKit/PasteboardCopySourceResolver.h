#pragma once

#include "DoubleCopyKit/CopySourceApplication.h"
#include "DoubleCopyKit/DesktopApplications.h"
#include "DoubleCopyKit/Pasteboard.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Names the application a clipboard publication came from: the application the owner
// declared on the clipboard, a copy that arrived from another device, or else the
// application of the active window. Never fails. Main thread only.
class PasteboardCopySourceResolver {
public:
    // The type under which a copying application may name itself.
    static constexpr std::string_view sourceApplicationType = "org.nspasteboard.source";
    // The marker of a copy that arrived from another device.
    static constexpr std::string_view remoteClipboardType = "com.apple.is-remote-clipboard";

    // Falls back to the active window's application; `applications` must outlive the resolver.
    explicit PasteboardCopySourceResolver(DesktopApplications& applications);

    QCoro::Task<std::optional<CopySourceApplication>> resolve(Pasteboard& pasteboard);
    // The same, with the types already read from the current publication.
    QCoro::Task<std::optional<CopySourceApplication>> resolve(Pasteboard& pasteboard, std::vector<std::string> types);

    // The application of the active window, as a source decided by inference.
    std::function<std::optional<CopySourceApplication>()> frontmostSource;

private:
    DesktopApplications& applications_;
};
