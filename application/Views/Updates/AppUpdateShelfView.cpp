#include "Views/Updates/AppUpdateShelfView.h"

#include "Services/Updates/AppUpdateController.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "TarrowSurface/TarrowAttachedAccessoryContent.h"
#include "Views/Updates/AppUpdateShelfRow.h"

#include <QVBoxLayout>

AppUpdateShelfView::AppUpdateShelfView(AppUpdateController& updates, TarrowFrameClock& frameClock, QWidget* parent)
    : QWidget(parent), updates_(updates),
      row_(new AppUpdateShelfRow([&updates] { updates.service().checkInteractively(); },
                                 [&updates] { AppUpdatePrompt::remindLater(updates); }, frameClock)),
      accessoryContent_(new TarrowAttachedAccessoryContent(false, row_, this)), renders_(this, [this] { render(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(accessoryContent_);
    subscriptions_.push_back(updates_.availableUpdate.observe([this](const auto&) { renders_.schedule(); }));
    subscriptions_.push_back(updates_.presentationState.observe([this](const auto&) { renders_.schedule(); }));
    renders_.renderNow();
}

void AppUpdateShelfView::render()
{
    prompt_ = AppUpdatePrompt::of(updates_);
    row_->setVersion(prompt_.shelfVersion);
    accessoryContent_->setIsPresented(prompt_.isShelfPresented);
    updateGeometry();
}

QSize AppUpdateShelfView::sizeHint() const
{
    return {static_cast<int>(width), row_->sizeHint().height()};
}
