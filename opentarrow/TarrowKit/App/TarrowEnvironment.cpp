/*
 * Resolves what a widget sees by walking from it up through its parents. attachTo() leaves the
 * environment's address in a dynamic property, chain() collects those addresses nearest first, and
 * TarrowEnvironmentValues::of() merges them field by field over the defaults. The property holds a
 * bare address and owns nothing.
 */
#include "TarrowKit/App/TarrowEnvironment.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* environmentProperty = "tarrowEnvironment";

} // namespace

// Bits outside allFields are dropped, so fields() names only known fields.
TarrowEnvironment::TarrowEnvironment(TarrowEnvironmentValues initial, unsigned fields)
    : values(std::move(initial)), fields_(fields & allFields)
{
}

void TarrowEnvironment::attachTo(QWidget* root)
{
    // Setting the property also sends the widget a DynamicPropertyChange event, which is how
    // observers learn of the attachment.
    root->setProperty(environmentProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

const char* TarrowEnvironment::propertyName()
{
    return environmentProperty;
}

std::vector<TarrowEnvironment*> TarrowEnvironment::chain(const QWidget* view)
{
    std::vector<TarrowEnvironment*> environments;
    // The walk starts at the view itself, so an environment attached to it comes first. A null
    // view gives an empty chain.
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        // Most widgets carry no dynamic property at all: a look-up by name would first search
        // every declared property of the widget's class, for each widget of every chain.
        if (!widget->dynamicPropertyNames().contains(environmentProperty)) {
            continue;
        }
        const QVariant value = widget->property(environmentProperty);
        if (value.isValid()) {
            environments.push_back(reinterpret_cast<TarrowEnvironment*>(value.value<quintptr>()));
        }
    }
    return environments;
}

TarrowEnvironment* TarrowEnvironment::of(const QWidget* view)
{
    const auto environments = chain(view);
    return environments.empty() ? nullptr : environments.front();
}

// Each field needs its own branch here; without one it would stay at its default in every merged
// result.
void TarrowEnvironment::copyFields(TarrowEnvironmentValues& into, const TarrowEnvironmentValues& from, unsigned fields)
{
    if (fields & theme) {
        into.theme = from.theme;
    }
    if (fields & colorScheme) {
        into.colorScheme = from.colorScheme;
    }
    if (fields & labels) {
        into.labels = from.labels;
    }
    if (fields & motion) {
        into.motion = from.motion;
    }
    if (fields & metrics) {
        into.metrics = from.metrics;
    }
    if (fields & typography) {
        into.typography = from.typography;
    }
    if (fields & branding) {
        into.branding = from.branding;
    }
    if (fields & appServices) {
        into.appServices = from.appServices;
    }
    if (fields & appState) {
        into.appState = from.appState;
    }
    if (fields & fontDesign) {
        into.fontDesign = from.fontDesign;
    }
}

const TarrowEnvironmentValues& TarrowEnvironmentValues::defaults()
{
    static const TarrowEnvironmentValues values{};
    return values;
}

TarrowEnvironmentValues TarrowEnvironmentValues::of(const QWidget* view)
{
    TarrowEnvironmentValues seen = defaults();
    // Bits still without a value. If the nearest environment sets theme and fontDesign (0x201) and
    // the next sets all (0x3FF), the first pass leaves 0x1FE, the second copies just those and
    // leaves 0.
    unsigned unset = TarrowEnvironment::allFields;
    for (const TarrowEnvironment* environment : TarrowEnvironment::chain(view)) {
        TarrowEnvironment::copyFields(seen, environment->values(), environment->fields() & unset);
        unset &= ~environment->fields();
        if (unset == 0) {
            break;
        }
    }
    return seen;
}
