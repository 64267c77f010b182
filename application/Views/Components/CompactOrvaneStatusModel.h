#pragma once

#include "OrvaneCore/OrvaneAction.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class OrvaneAppModel;

// What the compact status shows for one reading of the result model: the working indicator
// while anything is prepared or generated, else the number of history items, else the ready
// dot; with the text screen readers hear. A value computed on every render.
struct CompactOrvaneStatusModel {
    enum class Content { indicator, count, ready };

    // The four things the compact status reads of the result model.
    struct Reading {
        bool hasActiveGenerations = false;
        std::optional<OrvaneAction> compactAction;
        std::size_t historyCount = 0;
        std::uint64_t activityRevision = 0;

        static Reading of(const OrvaneAppModel& model);
    };

    Content content = Content::ready;
    QString accessibilityLabel;
    // The count formatted by the locale; empty unless the count shows.
    QString countText;

    static CompactOrvaneStatusModel make(const Reading& reading, const QLocale& locale = QLocale());

    bool operator==(const CompactOrvaneStatusModel&) const = default;
};
