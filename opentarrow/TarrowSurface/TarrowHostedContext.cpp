/*
 * Ties hosted widgets to their surface through dynamic properties: a lookup climbs the parent
 * chain and stops at the first widget carrying the context property. Insets travel down, with the
 * overrides met on the climb applied to the surface's value. Ambient colours travel up into a map
 * keyed by view, and setting a colour or destroying a view recombines them into one published
 * colour. The surface a view belongs to is worked out afresh on each call, so it follows
 * reparenting.
 */
#include "TarrowSurface/TarrowHostedContext.h"

#include "TarrowSurface/TarrowAmbientColor.h"

#include <QVariant>

#include <vector>

namespace {

constexpr const char* contextProperty = "tarrowHostedContext";
constexpr const char* insetsOverrideProperty = "tarrowContentInsetsOverride";

// Holds a subtree's insets override; a child of the subtree's root, so it ends with it.
class InsetsOverride : public QObject {
public:
    InsetsOverride(QWidget* root, std::function<TarrowContentInsets(const TarrowContentInsets&)> reduce)
        : QObject(root), reduce(std::move(reduce))
    {
    }
    std::function<TarrowContentInsets(const TarrowContentInsets&)> reduce;
};

// Looks at this widget alone, not its parents; null when no override was ever set on it.
InsetsOverride* insetsOverrideOf(const QWidget* widget)
{
    const QVariant value = widget->property(insetsOverrideProperty);
    return value.isValid() ? reinterpret_cast<InsetsOverride*>(value.value<quintptr>()) : nullptr;
}

} // namespace

TarrowHostedContext::TarrowHostedContext(std::function<void()> compactActivity,
                                         std::function<QWidget*()> expandedContentRoot)
    : compactActivityAction_(std::move(compactActivity)), expandedContentRoot_(std::move(expandedContentRoot))
{
}

void TarrowHostedContext::attachTo(QWidget* surfaceRoot)
{
    // The property holds a bare address and owns nothing, so this object must outlive every lookup
    // that can reach `surfaceRoot`.
    surfaceRoot->setProperty(contextProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

void TarrowHostedContext::shieldFromSurface(QWidget* root)
{
    // A stored 0 is still a valid QVariant, so the climb ends here; an unset property would let it
    // go on to an enclosing surface.
    root->setProperty(contextProperty, QVariant::fromValue(quintptr{0}));
}

TarrowHostedContext* TarrowHostedContext::of(const QWidget* view)
{
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(contextProperty);
        if (value.isValid()) {
            // A shielded part of the surface holds 0.
            return reinterpret_cast<TarrowHostedContext*>(value.value<quintptr>());
        }
    }
    return nullptr;
}

void TarrowHostedContext::overrideContentInsets(QWidget* root,
                                                std::function<TarrowContentInsets(const TarrowContentInsets&)> reduce)
{
    // Deleting null is harmless on first use. After a delete the property still holds the old
    // address until it is overwritten below, so nothing may look up insets in between.
    delete insetsOverrideOf(root);
    auto* holder = new InsetsOverride(root, std::move(reduce));
    root->setProperty(insetsOverrideProperty, QVariant::fromValue(reinterpret_cast<quintptr>(holder)));
}

namespace {

// The insets `view` sees when its surface holds `surfaceInsets` (else those it holds now).
TarrowContentInsets contentInsetsSeen(const QWidget* view, const TarrowContentInsets* surfaceInsets)
{
    // The overrides between the view and the surface's root, the nearest first.
    std::vector<const InsetsOverride*> overrides;
    const TarrowHostedContext* context = nullptr;
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        // Checked before the context property, so an override on the surface's root itself counts
        // too.
        if (const InsetsOverride* holder = insetsOverrideOf(widget)) {
            overrides.push_back(holder);
        }
        const QVariant value = widget->property(contextProperty);
        if (value.isValid()) {
            context = reinterpret_cast<const TarrowHostedContext*>(value.value<quintptr>());
            break;
        }
    }
    if (!context) {
        return TarrowContentInsets::zero();
    }
    TarrowContentInsets insets = surfaceInsets ? *surfaceInsets : context->tarrowContentInsets();
    // Outermost first, since each override expects what its own root would see. If the outer one
    // halves and the inner one takes off 4, 20 becomes 10 and then 6; the other order would give
    // 8.
    for (auto holder = overrides.rbegin(); holder != overrides.rend(); ++holder) {
        insets = (*holder)->reduce(insets);
    }
    return insets;
}

} // namespace

TarrowContentInsets TarrowHostedContext::contentInsets(const QWidget* view)
{
    return contentInsetsSeen(view, nullptr);
}

TarrowContentInsets TarrowHostedContext::contentInsets(const QWidget* view, const TarrowContentInsets& surfaceInsets)
{
    return contentInsetsSeen(view, &surfaceInsets);
}

bool TarrowHostedContext::isHostingProperty(const QByteArray& name)
{
    return name == contextProperty || name == insetsOverrideProperty;
}

TarrowCompactActivityAction TarrowHostedContext::compactActivity(const QWidget* view)
{
    const auto* context = of(view);
    return context ? context->tarrowCompactActivity() : TarrowCompactActivityAction();
}

void TarrowHostedContext::setAmbientColor(QWidget* view, std::optional<QColor> color)
{
    if (auto* context = of(view)) {
        // The cast selects the const overload, the member function; without it this static
        // function would call itself without end.
        context->setAmbientColor(static_cast<const QWidget*>(view), std::move(color));
    }
}

void TarrowHostedContext::setAmbientColor(const QWidget* view, std::optional<QColor> color)
{
    auto entry = ambientColors_.find(view);
    if (entry == ambientColors_.end()) {
        entry = ambientColors_.emplace(view, std::pair{QPointer<const QWidget>(view), std::nullopt}).first;
        // Connected once per view, when its entry is first made. The entry must go with the view,
        // as a later widget could get the same address. With `connections_` as the receiver, the
        // connection ends with this context.
        QObject::connect(view, &QObject::destroyed, &connections_, [this, view] {
            ambientColors_.erase(view);
            recombineAmbientColors();
        });
    }
    // An absent colour keeps the entry, and with it the one connection, for the next call.
    entry->second.second = std::move(color);
    recombineAmbientColors();
}

void TarrowHostedContext::recombineAmbientColors()
{
    std::vector<std::optional<QColor>> colorsInViewOrder;
    QWidget* root = expandedContentRoot_ ? expandedContentRoot_() : nullptr;
    if (root) {
        const auto colorOf = [&](const QWidget* widget) {
            const auto entry = ambientColors_.find(widget);
            // The guard pointer is null once the view is being destroyed, so its colour no longer
            // counts. Views outside the expanded content keep their entries but are not visited.
            if (entry != ambientColors_.end() && entry->second.first) {
                colorsInViewOrder.push_back(entry->second.second);
            }
        };
        colorOf(root);
        // Depth first, parents before their children, siblings in order: the view order.
        for (const QWidget* widget : root->findChildren<QWidget*>()) {
            colorOf(widget);
        }
    }
    const auto combined = TarrowAmbientColor::combined(colorsInViewOrder);
    // Assigned only on a real change, so repeating a colour does not publish it again.
    if (combined != ambientColor()) {
        ambientColor = combined;
    }
}
