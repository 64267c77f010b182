/*
 * Has a screen reader speak a text by showing an accessible notification widget: announce stores
 * the text and shows the widget, and the interface that the installed factory makes for it hands
 * that text out as its name.
 */
#include "TarrowSurface/TarrowAnnouncement.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class TarrowAnnouncementAccessible final : public QAccessibleWidget {
public:
    explicit TarrowAnnouncementAccessible(TarrowAnnouncement* announcement)
        : QAccessibleWidget(announcement, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? static_cast<const TarrowAnnouncement*>(widget())->text() : QString();
    }
};

QAccessibleInterface* makeAnnouncementInterface(const QString&, QObject* object)
{
    if (auto* announcement = dynamic_cast<TarrowAnnouncement*>(object)) {
        return new TarrowAnnouncementAccessible(announcement);
    }
    // Null leaves other objects to the remaining factories.
    return nullptr;
}

} // namespace

TarrowAnnouncement::TarrowAnnouncement(QWidget* parent) : QWidget(parent)
{
    // The initialiser of the static runs once per process, so later announcements do not install
    // the factory again.
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(makeAnnouncementInterface);
        return true;
    }();
    (void)accessibleFactoryInstalled;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void TarrowAnnouncement::announce(const QString& text)
{
    // Stored before the widget shows, because the name is read from text_ when asked for.
    text_ = text;
    // Shown anew, so that the same words are spoken again when they come again.
    hide();
    show();
}
