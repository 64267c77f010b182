#pragma once

#include "Domain/PreparedContent.h"
#include "Domain/PreparedContentContext.h"

#include <string>
#include <variant>

// One report of a content preparation: `Preparing` first, then at most one of
// `Ready` and `Failed`. A cancelled or replaced preparation reports nothing more.
struct PreparedContentEvent {
    struct Preparing {
        PreparedContentContext context;
        bool operator==(const Preparing&) const = default;
    };
    struct Ready {
        PreparedContent content;
        PreparedContentContext context;
        bool operator==(const Ready&) const = default;
    };
    struct Failed {
        std::string message;
        PreparedContentContext context;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Preparing, Ready, Failed> value;

    bool operator==(const PreparedContentEvent&) const = default;
};
