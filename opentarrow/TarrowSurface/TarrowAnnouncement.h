#pragma once

#include <QString>
#include <QWidget>

// Tells a screen reader of something that changed by itself in the panel, without moving the
// focus: a notification, drawn nowhere, that shows with its text each time it is announced
// (screen readers speak a notification as it shows). Main thread only.
class TarrowAnnouncement final : public QWidget {
public:
    explicit TarrowAnnouncement(QWidget* parent);

    void announce(const QString& text);
    const QString& text() const { return text_; }

private:
    QString text_;
};
