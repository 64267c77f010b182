/*
 * Turns a configuration's view builders into the panel's content. The returned function resolves
 * one theme per call, runs the builders and wraps each resulting view in a ThemedArea, which owns
 * the environment that carries the theme. All areas made by one call therefore share the same
 * theme.
 */
#include "DirectAreaViews.h"

#include "TarrowKit/App/Modules/ModuleHost.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

// A view inside an environment carrying the theme resolved when it was built, so the default
// views draw in the colours of the backdrop they sit on.
class ThemedArea final : public QWidget {
public:
    ThemedArea(std::unique_ptr<QWidget> view, const TarrowResolvedTheme& theme)
    {
        TarrowEnvironmentValues values;
        values.theme = theme;
        environment_ = std::make_unique<TarrowEnvironment>(values, TarrowEnvironment::theme);
        environment_->attachTo(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view.release());
        // The wrapper takes the view's own size policy, so an outer layout stretches it as it
        // would the bare view.
        setSizePolicy(layout->itemAt(0)->widget()->sizePolicy());
    }
    // Members are destroyed before ~QWidget deletes the children, so without this deletion
    // environment_ would be gone while the views still existed.
    ~ThemedArea() override
    {
        // The views go before the environment they see.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

private:
    std::unique_ptr<TarrowEnvironment> environment_;
};

std::unique_ptr<QWidget> build(const TarrowViewBuilder& builder, const TarrowResolvedTheme& theme)
{
    // An unset builder and one that returns null both end as an empty QWidget, because ThemedArea
    // needs a view to read a size policy from.
    std::unique_ptr<QWidget> view = builder ? builder() : nullptr;
    return std::make_unique<ThemedArea>(view ? std::move(view) : std::make_unique<QWidget>(), theme);
}

} // namespace

TarrowAreaViews directAreaViews()
{
    return [](ModuleHost& moduleHost, AppState& appState, std::shared_ptr<CoordinatorBox>) {
        const TarrowConfiguration& configuration = moduleHost.configuration();
        const TarrowResolvedTheme theme = TarrowResolvedTheme::live(appState);
        Tarrow::Content content;
        content.expanded = build(configuration.home, theme);
        content.compactLeading = build(configuration.compactLeading, theme);
        content.compactTrailing = build(configuration.compactTrailing, theme);
        // Without an accessory the field is left alone, while the other areas get an empty widget.
        if (configuration.attachedAccessory && configuration.attachedAccessory->content) {
            content.attachedAccessory = std::make_unique<ThemedArea>(configuration.attachedAccessory->content(), theme);
        }
        return content;
    };
}
