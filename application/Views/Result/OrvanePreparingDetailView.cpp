#include "Views/Result/OrvanePreparingDetailView.h"

#include "Views/Components/OrvaneActionTabs.h"
#include "Views/Components/PageColumnLayout.h"
#include "Views/Result/OrvaneDetailView.h"
#include "Views/Result/OrvaneOutputSkeleton.h"

OrvanePreparingDetailView::OrvanePreparingDetailView(const OrvaneViewContext& context, OrvaneAction action,
                                                     QWidget* parent)
    : TarrowEnvironmentView(parent),
      tabs_(new OrvaneActionTabs(context, {action, {}, action, false}, [](OrvaneAction) {}))
{
    auto* layout = new PageColumnLayout(OrvaneDetailView::minimumPageHeight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(tabs_);
    layout->addWidget(new OrvaneOutputSkeleton(context, action));
    layout->addStretch();
}
