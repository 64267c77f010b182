/*
 * Attributes a copy to an application by trying sources in a fixed order: a name declared on the
 * clipboard, the remote-copy marker, then the active window. The one-argument resolve reads the
 * types and hands them to the other, which reads at most one further type. The result's resolution
 * records which route was taken, so a caller can tell a declaration from an inference.
 */
#include "DoubleCopyKit/PasteboardCopySourceResolver.h"

#include "Support/UnicodeText.h"

#include <algorithm>

namespace {

using ResolvedSource = std::optional<CopySourceApplication>;

} // namespace

// The lambda refers to the applications object, not to the resolver, so its validity depends on
// that object's lifetime alone.
PasteboardCopySourceResolver::PasteboardCopySourceResolver(DesktopApplications& applications)
    : frontmostSource([&applications]() -> ResolvedSource {
          const auto frontmost = applications.frontmost();
          if (!frontmost) {
              return std::nullopt;
          }
          return CopySourceApplication{.bundleIdentifier = frontmost->identifier,
                                       .localizedName = frontmost->localizedName,
                                       .resolution = CopySourceApplication::Resolution::inferredFrontmost};
      }),
      applications_(applications)
{
}

QCoro::Task<std::optional<CopySourceApplication>> PasteboardCopySourceResolver::resolve(Pasteboard& pasteboard)
{
    auto types = co_await pasteboard.types();
    co_return co_await resolve(pasteboard, std::move(types));
}

QCoro::Task<std::optional<CopySourceApplication>> PasteboardCopySourceResolver::resolve(Pasteboard& pasteboard,
                                                                                        std::vector<std::string> types)
{
    const bool remote = declaresPasteboardType(types, remoteClipboardType);
    const bool declaresSource = declaresPasteboardType(types, sourceApplicationType);

    if (declaresSource) {
        // An identifier that cannot be read, or is blank after trimming, falls through to the
        // cases below.
        if (const auto declared = co_await pasteboard.data(std::string(sourceApplicationType))) {
            auto identifier = trimmingWhitespaceAndNewlines(replacingInvalidUtf8(*declared));
            if (!identifier.empty()) {
                auto name = applications_.name(identifier);
                co_return ResolvedSource(
                    CopySourceApplication{.bundleIdentifier = std::move(identifier),
                                          .localizedName = std::move(name),
                                          .resolution = CopySourceApplication::Resolution::explicitPasteboardMetadata});
            }
        }
    }
    // Tested after the declared identifier, so a copy carrying both types keeps its named
    // application when that name can be read.
    if (remote) {
        co_return ResolvedSource(
            CopySourceApplication{.bundleIdentifier = std::nullopt,
                                  .localizedName = "Universal Clipboard",
                                  .resolution = CopySourceApplication::Resolution::universalClipboard});
    }
    // The owner declared a source but gave no usable name: the result stays explicit and empty,
    // and the active window is not credited instead.
    if (declaresSource) {
        co_return ResolvedSource(
            CopySourceApplication{.bundleIdentifier = std::nullopt,
                                  .localizedName = std::nullopt,
                                  .resolution = CopySourceApplication::Resolution::explicitPasteboardMetadata});
    }
    co_return frontmostSource ? frontmostSource() : ResolvedSource();
}
