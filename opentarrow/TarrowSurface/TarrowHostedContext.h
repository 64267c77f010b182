#pragma once

#include "Support/Published.h"
#include "TarrowSurface/TarrowCompactActivityAction.h"
#include "TarrowSurface/TarrowContentInsets.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

// What the panel surface hands down to the views it hosts, and what they hand back, in one
// object per surface view. Down: the insets the chrome's curves take from the expanded content,
// the action compact views call when what they show changes, and the one opaque colour the
// surface paints behind the expanded content when it paints one. Up: the ambient colour a view
// asks the surface to paint behind the expanded content (the last colour set in view order
// wins; a view that sets none clears nothing). Sizes flow up as Qt's own: a hosted view that
// changes its size hint calls updateGeometry(), and the surface measures it again.
//
// Hosted views reach it through the static functions, which do nothing outside a surface.
// Main thread only.
class TarrowHostedContext {
public:
    // `compactActivity` is called on the main thread; `expandedContentRoot` gives the root of
    // the expanded content whose views' colours count, in their order.
    TarrowHostedContext(std::function<void()> compactActivity, std::function<QWidget*()> expandedContentRoot);
    TarrowHostedContext(const TarrowHostedContext&) = delete;
    TarrowHostedContext& operator=(const TarrowHostedContext&) = delete;

    // The context of the surface a view is hosted in, or none.
    static TarrowHostedContext* of(const QWidget* view);
    // Makes `surfaceRoot` and everything inside it see this context.
    void attachTo(QWidget* surfaceRoot);
    // Makes `root` and everything inside it see no context, as if outside a surface.
    static void shieldFromSurface(QWidget* root);

    // Makes the views inside `root` see the insets `reduce` makes of those `root` would see
    // (a column's padding taken off); replaces an earlier one on `root`, nests with those above.
    static void overrideContentInsets(QWidget* root,
                                      std::function<TarrowContentInsets(const TarrowContentInsets&)> reduce);

    // For hosted views: the surface's insets, as the overrides above the view change them.
    static TarrowContentInsets contentInsets(const QWidget* view);
    // The same with `surfaceInsets` in place of those the surface holds now (for observers,
    // told before it holds new ones); zero outside a surface.
    static TarrowContentInsets contentInsets(const QWidget* view, const TarrowContentInsets& surfaceInsets);
    // Whether a widget property of this name attaches a context or overrides insets.
    static bool isHostingProperty(const QByteArray& name);
    static TarrowCompactActivityAction compactActivity(const QWidget* view);
    // Absent withdraws this view's colour.
    static void setAmbientColor(QWidget* view, std::optional<QColor> color);

    // For the surface.
    Published<TarrowContentInsets> tarrowContentInsets{TarrowContentInsets::zero()};
    TarrowCompactActivityAction tarrowCompactActivity() const { return compactActivityAction_; }
    // The combined colour of the expanded content's views; absent when none sets one.
    Published<std::optional<QColor>> ambientColor;
    // What the surface paints behind the expanded content when that is one opaque colour (an
    // opaque backdrop of one colour and no ambient colour): a view may fill its own background
    // with it and look the same. Absent for glass, translucent backdrops and ambient colours.
    Published<std::optional<QColor>> expandedBackground;

    void setAmbientColor(const QWidget* view, std::optional<QColor> color);
    // The expanded content's views changed (added, removed, reordered).
    void recombineAmbientColors();

private:
    TarrowCompactActivityAction compactActivityAction_;
    std::function<QWidget*()> expandedContentRoot_;
    std::map<const QWidget*, std::pair<QPointer<const QWidget>, std::optional<QColor>>> ambientColors_;
    QObject connections_;
};
