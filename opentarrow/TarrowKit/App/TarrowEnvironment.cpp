#include "TarrowKit/App/TarrowEnvironment.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* environmentProperty = "tarrowEnvironment";

} // namespace

TarrowEnvironment::TarrowEnvironment(TarrowEnvironmentValues initial) : values(std::move(initial)) {}

void TarrowEnvironment::attachTo(QWidget* root)
{
    root->setProperty(environmentProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

TarrowEnvironment* TarrowEnvironment::of(const QWidget* view)
{
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(environmentProperty);
        if (value.isValid()) {
            return reinterpret_cast<TarrowEnvironment*>(value.value<quintptr>());
        }
    }
    return nullptr;
}

const TarrowEnvironmentValues& TarrowEnvironmentValues::defaults()
{
    static const TarrowEnvironmentValues values{};
    return values;
}

TarrowEnvironmentValues TarrowEnvironmentValues::of(const QWidget* view)
{
    if (const TarrowEnvironment* environment = TarrowEnvironment::of(view)) {
        return environment->values();
    }
    return defaults();
}
