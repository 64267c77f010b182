/*
 * Condenses the application model into a small reading, then derives from it the content, the
 * spoken label and the count text. The order of the tests sets the priority: running work hides
 * the history count, and a history hides the ready state.
 */
#include "Views/Components/CompactOrvaneStatusModel.h"

#include "Services/OrvaneAppModel.h"

CompactOrvaneStatusModel::Reading CompactOrvaneStatusModel::Reading::of(const OrvaneAppModel& model)
{
    return {model.hasActiveGenerations(), model.compactAction(), model.history().size(),
            model.compactActivityRevision()};
}

CompactOrvaneStatusModel CompactOrvaneStatusModel::make(const Reading& reading, const QLocale& locale)
{
    if (reading.hasActiveGenerations) {
        // Stays in place when there is no compact action or it is neither of the two below.
        QString label = QStringLiteral("Generating result");
        if (reading.compactAction == OrvaneAction::summarize) {
            label = QStringLiteral("Summarizing");
        } else if (reading.compactAction == OrvaneAction::translate) {
            label = QStringLiteral("Translating");
        }
        return {Content::indicator, label, {}};
    }
    if (reading.historyCount > 0) {
        const auto count = static_cast<qulonglong>(reading.historyCount);
        // The spoken number is plain while the shown one follows the locale: 1200 items give "1200
        // items in history" and, in US English, "1,200".
        const QString label =
            count == 1 ? QStringLiteral("1 item in history") : QStringLiteral("%1 items in history").arg(count);
        return {Content::count, label, locale.toString(count)};
    }
    return {Content::ready, QStringLiteral("Ready"), {}};
}
