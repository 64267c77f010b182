/*
 * Turns raw arguments into file URLs and passes them on in one call, or answers with a message and
 * passes on nothing. The owner is checked before anything else, because both callbacks act on it.
 */
#include "App/OrvaneServiceProvider.h"

#include "Ports/ServicesRequestChannel.h"
#include "DoubleCopyKit/PasteboardPayloadResolver.h"

#include <QByteArray>
#include <QUrl>

namespace {

// A path's file URL keeps every byte of the name; "%", "#" and "?" in it stay part of the name.
std::optional<std::string> fileURLOfPath(const std::string& path)
{
    // The slash is exempt from encoding so that the folders stay separate: "/a b#1.md" becomes
    // "/a%20b%231.md".
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return PasteboardPayloadResolver::localFileURL("file://" + encoded.toStdString());
}

} // namespace

OrvaneServiceProvider::OrvaneServiceProvider(OnFiles onFiles, SourceResolver source, LifetimeGuard::Watcher owner)
    : onFiles_(std::move(onFiles)), source_(std::move(source)), owner_(std::move(owner))
{
}

std::optional<std::string> OrvaneServiceProvider::takeFiles(const std::vector<std::string>& arguments,
                                                            HandOver handOver)
{
    if (!owner_.isAlive()) {
        return std::string(ServicesRequestChannel::closedMessage);
    }
    std::vector<std::string> fileURLs;
    for (const std::string& argument : arguments) {
        std::optional<std::string> url =
            argument.starts_with('/') ? fileURLOfPath(argument) : PasteboardPayloadResolver::localFileURL(argument);
        if (!url) {
            // All or nothing: one unusable argument discards those already converted, and the
            // empty list then takes the same exit as a request without arguments.
            fileURLs.clear();
            break;
        }
        fileURLs.push_back(std::move(*url));
    }
    if (fileURLs.empty()) {
        return std::string(noFilesMessage);
    }
    // The source is asked for only once the files are accepted; without a resolver it is none.
    onFiles_(std::move(fileURLs), source_ ? source_() : std::nullopt, handOver);
    return std::nullopt;
}
