#pragma once

#include "Ports/AppcastItem.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Reads the update feed: an RSS document whose items name their versions in the
// "https://orvane.org/xml/appcast" namespace, and their signed file as the enclosure:
//
//   <item>
//     <title>…</title> <description>…</description>            (both optional)
//     <orvane:version>2.1.0</orvane:version>                   (dotted whole numbers)
//     <orvane:displayVersion>2.1</orvane:displayVersion>       (optional)
//     <enclosure url="https://…" length="123" orvane:signature="<base64 Ed25519>"/>
//   </item>
class AppcastFeedReader {
public:
    static constexpr auto namespaceURI = "https://orvane.org/xml/appcast";

    // The newest complete item whose version is above `currentVersion` and whose file
    // URL `isAllowedFile` accepts; nullopt when there is none. Throws DescribedError
    // when the feed is not well-formed XML (entities may expand to a few hundred
    // characters at most).
    static std::optional<AppcastItem> newestOffer(std::string_view feed, std::string_view currentVersion,
                                                  const std::function<bool(const std::string&)>& isAllowedFile);

    // Negative, zero or positive as `left` is below, equal to or above `right`; nullopt
    // when either is not dotted whole numbers ("2", "2.1", "10.0.3").
    static std::optional<int> compareVersions(std::string_view left, std::string_view right);
};
