/*
 * Draws a flat button label and opens a popup menu whose actions call back into the switcher. The
 * held switcher feeds both halves: the label asks it for the active module and otherwise uses the
 * fallbacks given at construction, while the menu takes its entries from the top bar model. A
 * click runs showMenu(), which builds a fresh menu and remembers it in menu_ so that setSwitcher()
 * can refill it while it is open. sizeHint() and paintEvent() add up the same widths in the same
 * order, so a change to one needs the same change in the other.
 */
#include "TarrowKit/App/Views/ModuleSwitcherMenu.h"

#include "TarrowKit/TarrowPainting.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"
#include "TarrowKit/App/Views/TarrowTopBarModel.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

ModuleSwitcherMenu::ModuleSwitcherMenu(TarrowModuleSwitcher switcher, std::optional<std::string> fallbackIcon,
                                       std::string fallbackTitle, TarrowResolvedTheme theme,
                                       TarrowHostBranding branding, QWidget* parent)
    : TarrowEnvironmentButton(parent), switcher_(std::move(switcher)), fallbackIcon_(std::move(fallbackIcon)),
      fallbackTitle_(std::move(fallbackTitle)), theme_(std::move(theme)), branding_(std::move(branding))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString::fromUtf8(help));
    setAccessibleName(QString::fromStdString(labelTitle()));
    setAction([this] { showMenu(); });
}

void ModuleSwitcherMenu::setSwitcher(TarrowModuleSwitcher switcher)
{
    switcher_ = std::move(switcher);
    setAccessibleName(QString::fromStdString(labelTitle()));
    // menu_ is a QPointer and turns null when the closed menu is deleted, so this never touches a
    // dead menu.
    if (menu_) {
        fillMenu(menu_);
    }
    // The new title or icon can change the label's width, so the layout has to ask for sizeHint()
    // again.
    updateGeometry();
    update();
}

void ModuleSwitcherMenu::setTheme(const TarrowResolvedTheme& theme)
{
    // The theme supplies colours and no sizes here, so a repaint is enough; an equal theme costs
    // nothing.
    if (!(theme_ == theme)) {
        theme_ = theme;
        update();
    }
}

std::optional<std::string> ModuleSwitcherMenu::labelIcon() const
{
    if (const auto active = switcher_.activeDescriptor()) {
        return active->icon;
    }
    return fallbackIcon_;
}

std::string ModuleSwitcherMenu::labelTitle() const
{
    if (const auto active = switcher_.activeDescriptor()) {
        return active->displayName;
    }
    return fallbackTitle_;
}

QMenu* ModuleSwitcherMenu::makeMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    fillMenu(menu);
    return menu;
}

void ModuleSwitcherMenu::fillMenu(QMenu* menu) const
{
    // Lets the same menu be filled again without doubling its entries.
    menu->clear();
    const QColor iconColor = menu->palette().color(QPalette::Text);
    for (const TarrowTopBarModel::SwitcherEntry& entry : TarrowTopBarModel::switcherEntries(switcher_)) {
        QAction* action =
            menu->addAction(QIcon(TarrowSymbolImage::image(entry.symbol, 16, iconColor, 2, devicePixelRatioF())),
                            QString::fromStdString(entry.title));
        action->setData(QString::fromStdString(entry.id));
        // Holds its own copies of the callback and id, so the action doesn't depend on switcher_
        // staying as it was; an unset callback makes the choice do nothing.
        connect(action, &QAction::triggered, menu, [switchTo = switcher_.switchTo, id = entry.id] {
            if (switchTo) {
                switchTo(id);
            }
        });
    }
}

void ModuleSwitcherMenu::showMenu()
{
    QMenu* menu = makeMenu(this);
    // The menu is a window of its own: the pointer on it has left the panel.
    if (clock_) {
        // clock_ is read at opening, so setting it while a menu is open takes effect from the next
        // one.
        TarrowKeepsExpanded::whileOpen(menu, this, *clock_);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    // popup() returns at once, unlike exec(), so the menu must live on the heap and delete itself
    // on closing. Its corner goes to the label's bottom left.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize ModuleSwitcherMenu::sizeHint() const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const double iconWidth = labelIcon() ? metrics.headerIconSize : metrics.brandMarkSize;
    const double titleWidth = QFontMetricsF(values.typography.topBarLabel.font(values.fontDesign))
                                  .horizontalAdvance(QString::fromStdString(labelTitle()));
    const double chevron = TarrowSymbolImage::glyphSize(values.typography.switcherChevron);
    const double width =
        iconWidth + metrics.leadingClusterSpacing + titleWidth + metrics.leadingClusterSpacing + chevron;
    // Rounded up so that a fractional width such as 81.2 gets 82 pixels and the chevron isn't cut.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.headerIconSize))};
}

void ModuleSwitcherMenu::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        painter.setOpacity(0.7);
    }
    const double middle = height() / 2.0;
    double x = 0;
    if (const std::optional<std::string> icon = labelIcon()) {
        TarrowSymbolImage::paint(painter, *icon, QPointF(metrics.headerIconSize / 2, middle),
                                 values.typography.headerIcon, theme_.headerInactiveIcon);
        x += metrics.headerIconSize;
    } else {
        const QColor markColor = withOpacity(theme_.secondaryLabel, metrics.brandMarkOpacity);
        const QRectF frame(0, middle - metrics.brandMarkSize / 2, metrics.brandMarkSize, metrics.brandMarkSize);
        branding_.paintMark(painter, frame, metrics.brandMarkSize, metrics.brandMarkStrokeWidth, markColor);
        x += metrics.brandMarkSize;
    }
    x += metrics.leadingClusterSpacing;
    const QFont titleFont = values.typography.topBarLabel.font(values.fontDesign);
    const QString title = QString::fromStdString(labelTitle());
    const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    painter.setFont(titleFont);
    painter.setPen(theme_.secondaryLabel);
    // The rectangle is one unit wider than the measured title, but x advances by the measured
    // width alone, in step with sizeHint().
    painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    x += titleWidth + metrics.leadingClusterSpacing;
    const double chevron = TarrowSymbolImage::glyphSize(values.typography.switcherChevron);
    TarrowSymbolImage::paint(painter, "chevron.down", QPointF(x + chevron / 2, middle),
                             values.typography.switcherChevron, theme_.tertiaryLabel);
    // Ends the pressed state's dimming, so the focus outline is drawn at full strength.
    painter.setOpacity(1);
    paintFocusOutline(painter,
                      tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, TarrowCornerStyle::circular));
}
