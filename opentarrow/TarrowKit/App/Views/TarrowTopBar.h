#pragma once

#include "Support/Published.h"
#include "Support/Subscription.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcher.h"
#include "TarrowKit/App/TarrowTopBarConfiguration.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "TarrowKit/App/Views/TarrowTopBarModel.h"

#include <QColor>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppState;
class Clock;
class TarrowFrameClock;
class HeaderGlyphButton;
class HeaderIcon;
class ModuleSwitcherMenu;
class StaticHeaderIcon;
class TarrowSnapshotTransition;
class TopBarText;

// The first row of the expanded panel. Leading: the host's icon and title at home (or the module
// menu), else a back affordance and a breadcrumb. Trailing: the host's items, the keep-open
// padlock and the settings gear. With the content-column width the trailing cluster is pinned to
// the trailing edge and a long leading row runs under it; with the intrinsic width they stand
// side by side. Rebuilt from the state on every change; the host's trailing items are built anew
// on every change of the state (not of the hover flag), so what they show may come and go. The
// back click goes back inside the chrome's back spring, which the views that follow the state
// move with. Main thread only; the state and the hover flag outlive the bar.
class TarrowTopBar final : public TarrowEnvironmentView {
public:
    struct Inputs {
        // The colour of an active padlock or gear and of the back affordance.
        QColor chromeInteractionAccent;
        // Whether the pointer is over the back affordance; owned by the expanded view.
        Published<bool>* isHomeIconHovered = nullptr;
        std::function<void()> toggleKeepOpen;
        std::function<std::string(const AppState&)> leadingTitle;
        std::optional<std::string> leadingIcon;
        bool showsSettings = true;
        std::function<void()> onSettingsRequest;
        TarrowViewBuilder trailingItems;
        TarrowTopBarConfiguration::Width width = TarrowTopBarConfiguration::Width::contentColumn;
        std::optional<TarrowModuleSwitcher> moduleSwitcher;
        // With a frame clock the padlock's symbol changes with the replace effect; with a clock
        // the module menu keeps the panel expanded while open. Both outlive the bar.
        TarrowFrameClock* frameClock = nullptr;
        Clock* clock = nullptr;
    };

    // Where the parts stand, in the bar's coordinates.
    struct Layout {
        QRectF leadingCluster;
        QRectF hoverTitle;
        QRectF chevron;
        QRectF breadcrumb;
        QRectF trailingItems;
        QRectF padlock;
        QRectF gear;
        // The title beside the root icon.
        QRectF rootTitle;
    };

    TarrowTopBar(AppState& appState, Inputs inputs, QWidget* parent = nullptr);
    ~TarrowTopBar() override;

    const TarrowTopBarModel& model() const { return model_; }
    // Where the parts stand at the bar's current width.
    Layout layout() const { return computeLayout(width()); }
    HeaderGlyphButton* backAffordance() const { return back_; }
    HeaderIcon* padlock() const { return padlock_; }
    HeaderIcon* gear() const { return gear_; }
    ModuleSwitcherMenu* switcherMenu() const { return switcher_; }
    // The host's trailing items as last built, or none.
    QWidget* trailingItems() const { return trailingItems_; }
    // The active padlock's and gear's colour and the back affordance's, as the accent changes.
    void setChromeInteractionAccent(const QColor& accent);
    // The module menu's modules, active one and those asking for attention; none without a menu.
    void setModuleSwitcher(const TarrowModuleSwitcher& switcher);
    // Whether the hover title or the crumb is coming or going.
    bool isTransitioning() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What screen readers meet in the bar: its items that are not hidden, in order. A hidden
    // item (the back affordance at home, a host's item with nothing to offer) is no element.
    QWidgetList accessibleItems() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void rebuildTrailingItems();
    void relayout();
    Layout computeLayout(double width) const;
    void settingsAction();
    double leadingClusterWidth() const;
    bool takesTrailingItemsRoom() const;
    double trailingClusterWidth() const;
    void paintLeadingTitle(QPainter& painter, const QRectF& rect) const;
    void paintChevron(QPainter& painter) const;
    // Shows or hides the hover title and the module's crumb, moving them in and out.
    void updateTransients();
    // Tells screen readers when the items they meet changed.
    void followAccessibleItems();

    AppState& appState_;
    Inputs inputs_;
    TarrowTopBarModel model_;
    Layout layout_;
    HeaderGlyphButton* back_ = nullptr;
    HeaderIcon* padlock_ = nullptr;
    HeaderIcon* gear_ = nullptr;
    ModuleSwitcherMenu* switcher_ = nullptr;
    QWidget* rootIcon_ = nullptr;
    QWidget* trailingItems_ = nullptr;
    TopBarText* hoverTitle_ = nullptr;
    TopBarText* crumb_ = nullptr;
    TarrowSnapshotTransition* transition_ = nullptr;
    std::vector<Subscription> subscriptions_;
    bool rebuildPending_ = false;
    bool trailingItemsStale_ = false;
    QWidgetList announcedItems_;
};
