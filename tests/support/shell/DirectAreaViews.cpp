#include "DirectAreaViews.h"

#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"

#include <QWidget>

namespace {

std::unique_ptr<QWidget> build(const TarrowViewBuilder& builder)
{
    std::unique_ptr<QWidget> view = builder ? builder() : nullptr;
    return view ? std::move(view) : std::make_unique<QWidget>();
}

} // namespace

TarrowAreaViews directAreaViews()
{
    return [](ModuleHost& moduleHost, AppState&, std::shared_ptr<CoordinatorBox>) {
        const TarrowConfiguration& configuration = moduleHost.configuration();
        Tarrow::Content content;
        content.expanded = build(configuration.home);
        content.compactLeading = build(configuration.compactLeading);
        content.compactTrailing = build(configuration.compactTrailing);
        if (configuration.attachedAccessory && configuration.attachedAccessory->content) {
            content.attachedAccessory = configuration.attachedAccessory->content();
        }
        return content;
    };
}
