#pragma once

#include "TarrowKit/App/Modules/TarrowHostBranding.h"
#include "TarrowKit/App/Modules/TarrowModuleSwitcher.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include <QMenu>
#include <QPointer>

#include <optional>
#include <string>

class Clock;

// The top bar's module menu: a borderless label (the active module's icon and name, or the
// host's, and a chevron) that opens a menu of the modules; choosing one switches to it, also
// when it is the active one. Main thread only.
class ModuleSwitcherMenu final : public TarrowEnvironmentButton {
public:
    static constexpr const char* help = "Switch module";

    ModuleSwitcherMenu(TarrowModuleSwitcher switcher, std::optional<std::string> fallbackIcon,
                       std::string fallbackTitle, TarrowResolvedTheme theme, TarrowHostBranding branding,
                       QWidget* parent = nullptr);

    // Also updates the entries of an open menu.
    void setSwitcher(TarrowModuleSwitcher switcher);
    void setTheme(const TarrowResolvedTheme& theme);
    // The open menu keeps the panel expanded (TarrowKeepsExpanded); the clock outlives the view.
    void keepPanelExpandedWhileOpen(Clock& clock) { clock_ = &clock; }
    // The label's symbol, none when the host's mark stands in for it.
    std::optional<std::string> labelIcon() const;
    std::string labelTitle() const;
    // The menu, built afresh from the switcher; the caller owns it.
    QMenu* makeMenu(QWidget* parent) const;
    // Open while shown.
    QMenu* openMenu() const { return menu_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu();
    void fillMenu(QMenu* menu) const;

    TarrowModuleSwitcher switcher_;
    std::optional<std::string> fallbackIcon_;
    std::string fallbackTitle_;
    TarrowResolvedTheme theme_;
    TarrowHostBranding branding_;
    QPointer<QMenu> menu_;
    Clock* clock_ = nullptr;
};
