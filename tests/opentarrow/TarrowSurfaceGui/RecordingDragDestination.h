/*
 * Stands in for a drag destination in tests: it logs the calls in order and returns answers that a
 * test can change beforehand.
 */
#pragma once

#include "TarrowSurface/TarrowDragDestination.h"

#include <QStringList>

#include <string>
#include <vector>

// Records what reaches it, one line per call ("entered a b", "exited", "drop a b").
class RecordingDragDestination final : public TarrowDragDestination {
public:
    Qt::DropAction enteredAnswer = Qt::CopyAction;
    bool dropAnswer = true;
    std::vector<std::string> calls;

    Qt::DropAction tarrowPanelDraggingEntered(const std::vector<QUrl>& urls) override
    {
        calls.push_back("entered" + joined(urls));
        return enteredAnswer;
    }

    void tarrowPanelDraggingExited() override { calls.push_back("exited"); }

    bool tarrowPanelPerformDrop(const std::vector<QUrl>& urls) override
    {
        calls.push_back("drop" + joined(urls));
        return dropAnswer;
    }

private:
    // Puts a space before each URL, so the result can be appended straight to the call's name; an
    // empty list adds nothing and leaves just "entered" or "drop".
    static std::string joined(const std::vector<QUrl>& urls)
    {
        std::string text;
        for (const QUrl& url : urls) {
            text += " " + url.toString().toStdString();
        }
        return text;
    }
};
