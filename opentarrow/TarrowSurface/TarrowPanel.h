#pragma once

#include "TarrowKit/TarrowAppearance.h"

#include <QWidget>

#include <optional>

class TarrowContentFadeEffect;
class TarrowDragDestination;

// The panel's top-level window: frameless, translucent, without shadow, above other
// windows, shown without taking the focus but taking it when clicked. Everything it shows
// lives in one content container whose opacity fades as a whole; the surface view goes into
// `contentHost()`, which fills the container and has the view fill it in turn. File
// drags over the whole panel go to the drag destination before any hosted widget sees them.
class TarrowPanel final : public QWidget {
    Q_OBJECT

public:
    // A null destination refuses every drag.
    explicit TarrowPanel(TarrowDragDestination* dragDestination);

    QWidget* contentHost() const { return contentHost_; }

    // 0 to 1; below 1 the container is painted through an opacity effect, which repaints only
    // where the content says it paints.
    void setContentOpacity(double opacity);
    double contentOpacity() const { return contentOpacity_; }

    // Absent: the desktop's palette.
    void setAppearance(std::optional<TarrowAppearance> appearance);

private:
    QWidget* container_;
    QWidget* contentHost_;
    TarrowContentFadeEffect* opacityEffect_ = nullptr;
    double contentOpacity_ = 1;
};
