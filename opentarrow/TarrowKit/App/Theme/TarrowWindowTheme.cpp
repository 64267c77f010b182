#include "TarrowKit/App/Theme/TarrowWindowTheme.h"

#include "TarrowKit/App/TarrowEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWidget>

namespace {

// What a widget carries: the theme applied to it, or the owner an opened window follows.
class ThemeAttachment final : public QObject {
public:
    explicit ThemeAttachment(QWidget* widget);
    ~ThemeAttachment() override;

    std::optional<TarrowTheme> theme;
    QPointer<QWidget> owner;

private:
    const QWidget* widget_;
};

QHash<const QWidget*, ThemeAttachment*>& attachments()
{
    static QHash<const QWidget*, ThemeAttachment*> all;
    return all;
}

ThemeAttachment::ThemeAttachment(QWidget* widget) : QObject(widget), widget_(widget)
{
    attachments().insert(widget, this);
}

ThemeAttachment::~ThemeAttachment()
{
    attachments().remove(widget_);
}

ThemeAttachment& attachmentOf(QWidget* widget)
{
    if (ThemeAttachment* found = attachments().value(widget)) {
        return *found;
    }
    return *new ThemeAttachment(widget);
}

// The widget `widget`'s theme comes from next: its parent, or for a window without one the
// owner it follows.
const QWidget* nextUp(const QWidget* widget)
{
    if (const QWidget* parent = widget->parentWidget()) {
        return parent;
    }
    const ThemeAttachment* attachment = attachments().value(widget);
    return attachment ? attachment->owner.data() : nullptr;
}

// What widgets draw their text in: labels and painted views the window text, fields the text,
// buttons the button text.
constexpr QPalette::ColorRole textColourRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};

// Keeps one widget's text in its role's colour: on every palette change it inherits (which a new
// theme brings), when it moves, and when its window's theme is applied again.
class TextRoleFollower final : public QObject {
public:
    TextRoleFollower(QWidget* widget, TarrowTextRole role) : QObject(widget), role(role), widget_(widget)
    {
        followers().insert(widget, this);
        widget->installEventFilter(this);
    }
    ~TextRoleFollower() override { followers().remove(widget_); }

    static QHash<const QWidget*, TextRoleFollower*>& followers()
    {
        static QHash<const QWidget*, TextRoleFollower*> all;
        return all;
    }

    void follow()
    {
        // Setting the palette below sends the widget a palette change of its own.
        if (following_) {
            return;
        }
        following_ = true;
        // The widget's own palette holds the colour it took last: the theme comes from above it.
        const QWidget* above = widget_->parentWidget();
        const TarrowTheme theme =
            above ? TarrowWindowTheme::of(above) : TarrowTheme::derived(QApplication::palette(widget_));
        const QColor color = theme.color(role);
        const QPalette& current = widget_->palette();
        bool stale = false;
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            for (const auto colourRole : textColourRoles) {
                stale = stale || current.color(group, colourRole) != color;
            }
        }
        if (stale) {
            QPalette own = current;
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                for (const auto colourRole : textColourRoles) {
                    own.setColor(group, colourRole, color);
                }
            }
            widget_->setPalette(own);
        }
        following_ = false;
    }

    TarrowTextRole role;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)) {
            follow();
        }
        return false;
    }

private:
    QWidget* widget_;
    bool following_ = false;
};

bool setsPanelTheme(const QWidget* widget)
{
    // Most widgets carry no dynamic property at all; asking by name would first search every
    // declared property of the widget's class.
    if (!widget->dynamicPropertyNames().contains(TarrowEnvironment::propertyName())) {
        return false;
    }
    const TarrowEnvironment* environment = TarrowEnvironment::of(widget);
    return environment && (environment->fields() & TarrowEnvironment::theme) != 0;
}

bool isOwnedBy(const QWidget* opened, const QWidget* window)
{
    for (const QWidget* widget = nextUp(opened); widget; widget = nextUp(widget)) {
        if (widget == window) {
            return true;
        }
    }
    return false;
}

void giveOpenedWindow(QWidget* opened, const TarrowTheme& theme)
{
    if (!(opened->palette() == theme.palette)) {
        opened->setPalette(theme.palette);
    }
}

// Fusion paints a combo box's list with a menu-style delegate that draws in the application's
// menu colours whatever the list's palette.
void drawListWithPalette(QComboBox* combo)
{
    if (combo->itemDelegate() && combo->itemDelegate()->inherits("QComboMenuDelegate")) {
        combo->setItemDelegate(new QStyledItemDelegate(combo));
    }
}

QPalette toolTipPalette(const QPalette& palette)
{
    QPalette tips = palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        tips.setColor(group, QPalette::Window, palette.color(group, QPalette::ToolTipBase));
        tips.setColor(group, QPalette::WindowText, palette.color(group, QPalette::ToolTipText));
    }
    return tips;
}

// Hands a themed window's palette to what it opens, and to the tooltip about to show.
class OpenedWindowTheming final : public QObject {
public:
    OpenedWindowTheming() : desktopToolTips_(QToolTip::palette()) {}

    static void installOnce()
    {
        static OpenedWindowTheming* theming = [] {
            auto* installed = new OpenedWindowTheming;
            installed->setParent(qApp);
            qApp->installEventFilter(installed);
            return installed;
        }();
        Q_UNUSED(theming);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::Show && type != QEvent::ToolTip) {
            return false;
        }
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::ToolTip) {
            const auto theme = TarrowWindowTheme::appliedTo(widget);
            QToolTip::setPalette(theme ? toolTipPalette(theme->palette) : desktopToolTips_);
            return false;
        }
        // A combo box is often polished before it joins its window: it is shown in it.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (TarrowWindowTheme::appliedTo(combo)) {
                drawListWithPalette(combo);
            }
            return false;
        }
        const ThemeAttachment* own = attachments().value(widget);
        if (!widget->isWindow() || (own && own->theme)) {
            return false;
        }
        if (const QWidget* owner = nextUp(widget)) {
            if (const auto theme = TarrowWindowTheme::appliedTo(owner)) {
                giveOpenedWindow(widget, *theme);
            }
        }
        return false;
    }

private:
    QPalette desktopToolTips_;
};

} // namespace

void TarrowWindowTheme::apply(QWidget* window, const TarrowTheme& theme)
{
    OpenedWindowTheming::installOnce();
    attachmentOf(window).theme = theme;
    window->setPalette(theme.palette);
    // A theme whose palette is the one before sends no palette change.
    for (TextRoleFollower* follower : TextRoleFollower::followers()) {
        if (window->isAncestorOf(static_cast<QWidget*>(follower->parent()))) {
            follower->follow();
        }
    }
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (topLevel != window && isOwnedBy(topLevel, window)) {
            if (const auto opened = appliedTo(topLevel)) {
                giveOpenedWindow(topLevel, *opened);
            }
        }
    }
}

std::optional<TarrowTheme> TarrowWindowTheme::appliedTo(const QWidget* view)
{
    for (const QWidget* widget = view; widget; widget = nextUp(widget)) {
        if (const ThemeAttachment* attachment = attachments().value(widget); attachment && attachment->theme) {
            return attachment->theme;
        }
        if (setsPanelTheme(widget)) {
            const TarrowEnvironmentValues values = TarrowEnvironmentValues::of(widget);
            return TarrowTheme::panel(values.theme, values.colorScheme);
        }
    }
    return std::nullopt;
}

TarrowTheme TarrowWindowTheme::of(const QWidget* view)
{
    if (auto applied = appliedTo(view)) {
        return *std::move(applied);
    }
    return TarrowTheme::derived(view->palette());
}

void TarrowWindowTheme::setTextRole(QWidget* widget, TarrowTextRole role)
{
    TextRoleFollower* follower = TextRoleFollower::followers().value(widget);
    if (!follower) {
        follower = new TextRoleFollower(widget, role);
    }
    follower->role = role;
    follower->follow();
}

std::optional<TarrowTextRole> TarrowWindowTheme::textRole(const QWidget* widget)
{
    const TextRoleFollower* follower = TextRoleFollower::followers().value(widget);
    return follower ? std::optional(follower->role) : std::nullopt;
}

void TarrowWindowTheme::follow(QWidget* opened, QWidget* owner)
{
    OpenedWindowTheming::installOnce();
    attachmentOf(opened).owner = owner;
}
