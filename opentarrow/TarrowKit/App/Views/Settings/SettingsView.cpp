#include "TarrowKit/App/Views/Settings/SettingsView.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Settings/SettingsDisclosureSection.h"
#include "TarrowKit/App/Views/Settings/SettingsGroupContent.h"
#include "TarrowKit/App/Views/Settings/SettingsViewModel.h"
#include "TarrowKit/System/TarrowScreenLocator.h"
#include "TarrowSurface/TarrowScreens.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

int surfacePoints(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

SettingsView::SettingsView(AppState& appState, Inputs inputs, QWidget* parent)
    : TarrowEnvironmentView(parent), appState_(appState), inputs_(std::move(inputs)),
      expandedSections_(inputs_.configuration.resolvedInitiallyExpandedGroupIDs(inputs_.hostSections)),
      scrollArea_(new QScrollArea), column_(new QWidget)
{
    setObjectName("opentarrow.settings");
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const TarrowChromeMetrics metrics = environment().metrics;
    // No layout of its own: the panel's layouts ask this view, not a layout, for its height.
    scrollArea_->setParent(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setAutoFillBackground(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    column_->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, surfacePoints(metrics.settingsContentBottomPadding));
    column->setSpacing(surfacePoints(metrics.settingsSectionSpacing));
    // In the scroll area before the groups are built: each widget then joins the tree once, and
    // the views that follow their environment do not look it up again for every level added.
    scrollArea_->setWidget(column_);
    for (const TarrowSettingsGroup& group : inputs_.configuration.resolvedGroups(inputs_.hostSections)) {
        SettingsGroupContent::Inputs rows;
        rows.hostSections = inputs_.hostSections;
        rows.configuration = inputs_.configuration;
        rows.onToggleKeepOpen = inputs_.onToggleKeepOpen;
        rows.onResetAllSettings = inputs_.onResetAllSettings;
        rows.screens = inputs_.screens;
        rows.displayIdentities = inputs_.displayIdentities;
        rows.clock = inputs_.clock;
        auto* section = new SettingsDisclosureSection(
            QString::fromStdString(group.title),
            [this, group, rows] { return new SettingsGroupContent(appState_, group, rows); }, inputs_.frameClock);
        section->setTransitionContainer(column_);
        section->setOnToggle([this, id = group.id] { toggle(id); });
        section->setExpanded(expandedSections_.contains(group.id), false);
        column->addWidget(section);
        sections_.push_back(section);
        ids_.push_back(group.id);
    }
    // The groups keep to the top of a taller column. A stretch, not the layout's top alignment:
    // that one fits the groups into the height of their one-line captions, squeezing a wrapped one.
    column->addStretch();
    // The scroll area makes its widget fill its background: the chrome shows through instead.
    column_->setAutoFillBackground(false);
    column_->installEventFilter(this);
    // The surface's height follows the panel's display.
    subscriptions_.push_back(appState_.displayPreferencePublisher().sink([this](const auto&) {
        QMetaObject::invokeMethod(
            this, [this] { updateGeometry(); }, Qt::QueuedConnection);
    }));
}

SettingsView::~SettingsView()
{
    subscriptions_.clear();
}

void SettingsView::toggle(const std::string& id)
{
    const bool open = !expandedSections_.contains(id);
    if (open) {
        expandedSections_.insert(id);
    } else {
        expandedSections_.erase(id);
    }
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        if (ids_[index] == id) {
            sections_[index]->setExpanded(open, true);
        }
    }
    updateGeometry();
}

double SettingsView::scrollMaxHeight() const
{
    if (!inputs_.screens || !inputs_.displayIdentities) {
        return SettingsViewModel::scrollMaxHeight(std::nullopt);
    }
    return SettingsViewModel::scrollMaxHeight(
        TarrowScreenLocator::screen(appState_.displayPreference(), *inputs_.screens, *inputs_.displayIdentities));
}

QSize SettingsView::sizeHint() const
{
    const int width = std::max(this->width(), column_->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize SettingsView::minimumSizeHint() const
{
    return {0, 0};
}

int SettingsView::heightForWidth(int width) const
{
    QLayout* layout = column_->layout();
    const int content = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    return std::min(content, static_cast<int>(std::floor(scrollMaxHeight())));
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    scrollArea_->setGeometry(rect());
    TarrowEnvironmentView::resizeEvent(event);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // The column's size does not leave the scroll area by itself: pass it on to the panel.
    if (watched == column_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return TarrowEnvironmentView::eventFilter(watched, event);
}
