/*
 * Fills a new configuration with the built-in home and compact views, and supplies the fallback
 * surface style.
 */
#include "TarrowKit/App/TarrowConfiguration.h"

#include "TarrowKit/App/Views/TarrowCompactLeadingView.h"
#include "TarrowKit/App/Views/TarrowCompactTrailingView.h"
#include "TarrowKit/App/Views/TarrowPlaceholderHomeView.h"

// Only factories are stored here: no widget exists until a builder is called, and each call makes
// a new one.
TarrowConfiguration::TarrowConfiguration()
    : home([] { return std::make_unique<TarrowPlaceholderHomeView>(); }),
      compactLeading([] { return std::make_unique<TarrowCompactLeadingView>(); }),
      compactTrailing([] { return std::make_unique<TarrowCompactTrailingView>(); })
{
}

TarrowStyle TarrowConfiguration::defaultStyle()
{
    return TarrowStyle{.topCornerRadius = 19,
                       .bottomCornerRadius = 24,
                       .expandedContentInsets = TarrowStyle::standardExpandedContentInsets()};
}
