/*
 * Settles the desktop's look from two sources, the portal settings pushed in through the setters
 * and the application's palette. Each setter stores its value and then calls decide(), which
 * rebuilds the whole set from what is stored, so the setters work in any order. A palette change
 * reaches the same decide() through an event filter on the application.
 */
#include "TarrowKit/App/TarrowSystemAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

// Calls back when the application's palette changes.
class PaletteChangeFilter final : public QObject {
public:
    PaletteChangeFilter(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) {
            changed_();
        }
        // False lets the event travel on to its receiver.
        return false;
    }

private:
    std::function<void()> changed_;
};

} // namespace

TarrowSystemAppearance& TarrowSystemAppearance::shared()
{
    static TarrowSystemAppearance appearance;
    return appearance;
}

TarrowSystemAppearance::TarrowSystemAppearance()
{
    if (qGuiApp) {
        // The filter is a child of paletteWatcher_, a member, so it is destroyed together with the
        // object whose pointer it captures.
        qGuiApp->installEventFilter(new PaletteChangeFilter(&paletteWatcher_, [this] { decide(); }));
    }
    decide();
}

void TarrowSystemAppearance::setPortalColorScheme(std::optional<std::uint32_t> scheme)
{
    portalColorScheme_ = scheme;
    decide();
}

void TarrowSystemAppearance::setPortalAccentColor(std::optional<QColor> accent)
{
    portalAccentColor_ = accent && accent->isValid() ? accent : std::nullopt;
    decide();
}

void TarrowSystemAppearance::setPortalContrast(std::optional<std::uint32_t> contrast)
{
    portalContrast_ = contrast;
    decide();
}

void TarrowSystemAppearance::decide()
{
    const QPalette palette = QGuiApplication::palette();
    Values decided;
    if (portalColorScheme_ == 1u) {
        decided.colorScheme = TarrowAppearance::dark;
    } else if (portalColorScheme_ == 2u) {
        decided.colorScheme = TarrowAppearance::light;
    } else {
        // Values other than 1 and 2 also land here: with scheme 0, a window lightness of 0.2 gives
        // dark and exactly 0.5 gives light.
        decided.colorScheme =
            palette.color(QPalette::Window).lightnessF() < 0.5 ? TarrowAppearance::dark : TarrowAppearance::light;
    }
    decided.accentColor = portalAccentColor_ ? *portalAccentColor_ : palette.color(QPalette::Highlight);
    decided.reduceTransparency = portalContrast_ == 1u;
    // A palette event that alters neither scheme nor accent stops here and assigns nothing.
    if (!(decided == values_())) {
        values_ = decided;
    }
}
