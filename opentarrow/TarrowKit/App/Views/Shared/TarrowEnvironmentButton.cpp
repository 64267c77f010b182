#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/Views/Shared/TarrowAccessibleEvents.h"
#include "TarrowKit/App/Views/Shared/TarrowAccessibleValueText.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocumentFragment>

// One of hover, press and keyboard focus as the button paints it: switched at once, or eased
// on the frame clock once the control gives it an animation.
class TarrowEnvironmentButton::Amount {
public:
    explicit Amount(QWidget& owner) : owner_(owner) {}

    void ease(TarrowFrameClock& frameClock, std::optional<TarrowAnimation> animation)
    {
        animation_ = animation;
        if (!animation) {
            eased_.reset();
            return;
        }
        eased_.emplace(frameClock, target_);
        eased_->setOnChange([this](const double&) { owner_.update(); });
    }

    void set(bool on)
    {
        target_ = on ? 1 : 0;
        if (eased_) {
            const bool reduceMotion = TarrowMotionPreference::shared().reduceMotion();
            eased_->set(target_, reduceMotion ? std::nullopt : animation_);
        }
        owner_.update();
    }

    double presented() const { return eased_ ? eased_->presentedValue() : target_; }

private:
    QWidget& owner_;
    double target_ = 0;
    std::optional<TarrowAnimation> animation_;
    std::optional<TarrowAnimatedValue<double>> eased_;
};

namespace {

// What a screen reader gets of a button: its role, label, value (also as its text) and states,
// its description in plain words, the press (or toggle) action, and its child widgets unless the
// button speaks for them.
class TarrowButtonAccessible final : public QAccessibleWidget {
public:
    explicit TarrowButtonAccessible(TarrowEnvironmentButton* button)
        : QAccessibleWidget(button, button->accessibleRole()),
          valueText_([this] { return this->button()->accessibleValue(); })
    {
    }

    TarrowEnvironmentButton* button() const { return static_cast<TarrowEnvironmentButton*>(widget()); }

    QAccessible::Role role() const override { return button()->accessibleRole(); }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: return button()->accessibleLabel();
        case QAccessible::Value: return button()->accessibleValue();
        case QAccessible::Description: {
            // Without a description of its own a widget offers its tooltip, which may be rich text.
            const QString description = QAccessibleWidget::text(kind);
            return Qt::mightBeRichText(description) ? QTextDocumentFragment::fromHtml(description).toPlainText()
                                                    : description;
        }
        default: return QAccessibleWidget::text(kind);
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && !button()->accessibleValue().isEmpty()) {
            return static_cast<QAccessibleTextInterface*>(&valueText_);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override
    {
        return button()->hidesAccessibleChildren() ? 0 : QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override
    {
        return button()->hidesAccessibleChildren() ? nullptr : QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return button()->hidesAccessibleChildren() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const TarrowEnvironmentButton* control = button();
        if (control->isCheckable()) {
            state.checkable = true;
            state.checked = control->isChecked();
        }
        if (control->isDown()) {
            state.pressed = true;
        }
        if (control->speaksSelectionAsChoice()) {
            state.checkable = true;
            state.checked = control->isAccessibleSelected();
        } else if (control->isAccessibleSelected()) {
            state.selectable = true;
            state.selected = true;
        }
        if (const std::optional<bool> on = control->accessibleToggle()) {
            state.checkable = true;
            state.checked = *on;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (!widget()->isEnabled()) {
            return;
        }
        if (actionName == pressAction() || actionName == toggleAction()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    TarrowAccessibleValueText valueText_;
};

QAccessibleInterface* makeButtonInterface(const QString&, QObject* object)
{
    if (auto* button = dynamic_cast<TarrowEnvironmentButton*>(object)) {
        return new TarrowButtonAccessible(button);
    }
    return nullptr;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeButtonInterface);
        return true;
    }();
    (void)installed;
}

} // namespace

TarrowEnvironmentButton::TarrowEnvironmentButton(QWidget* parent)
    : QAbstractButton(parent), hover_(std::make_unique<Amount>(*this)), press_(std::make_unique<Amount>(*this)),
      focus_(std::make_unique<Amount>(*this))
{
    installAccessibleFactory();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) {
        // Painting and measuring come later, when the environment holds the new values.
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { followDown(); });
    connect(this, &QAbstractButton::released, this, [this] { followDown(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
}

TarrowEnvironmentButton::~TarrowEnvironmentButton() = default;

double TarrowEnvironmentButton::hoverAmount() const
{
    return hover_->presented();
}

double TarrowEnvironmentButton::pressAmount() const
{
    return press_->presented();
}

double TarrowEnvironmentButton::focusAmount() const
{
    return focus_->presented();
}

void TarrowEnvironmentButton::easeInteraction(TarrowFrameClock& frameClock, const TarrowInteractionEasing& easing)
{
    hover_->ease(frameClock, easing.hover);
    press_->ease(frameClock, easing.press);
    focus_->ease(frameClock, easing.focus);
}

void TarrowEnvironmentButton::easeInteraction(TarrowFrameClock& frameClock, TarrowAnimation animation)
{
    easeInteraction(frameClock, {.hover = animation, .press = animation, .focus = animation});
}

QAccessible::Role TarrowEnvironmentButton::accessibleRole() const
{
    if (isCheckable()) {
        return autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    if (speaksSelectionAsChoice_) {
        return QAccessible::RadioButton;
    }
    return accessibleToggle_ ? QAccessible::CheckBox : QAccessible::Button;
}

QString TarrowEnvironmentButton::accessibleLabel() const
{
    const QString name = accessibleName();
    if (!name.isEmpty()) {
        return name;
    }
    QString label = text();
    label.remove(QLatin1Char('&'));
    return label;
}

void TarrowEnvironmentButton::notifyAccessibleLabelChanged()
{
    sendAccessibleNameChange(this);
}

void TarrowEnvironmentButton::notifyAccessibleValueChanged()
{
    sendAccessibleValueChange(this, accessibleValue());
}

void TarrowEnvironmentButton::notifyAccessibleSelectionChanged()
{
    sendAccessibleSelectionChange(this);
}

void TarrowEnvironmentButton::setAccessibleSelected(bool selected)
{
    if (accessibleSelected_ == selected) {
        return;
    }
    accessibleSelected_ = selected;
    if (speaksSelectionAsChoice_) {
        sendAccessibleCheckedChange(this);
    } else {
        notifyAccessibleSelectionChanged();
    }
}

void TarrowEnvironmentButton::setAccessibleToggle(bool isOn)
{
    if (accessibleToggle_ == isOn) {
        return;
    }
    const bool wasToggle = accessibleToggle_.has_value();
    accessibleToggle_ = isOn;
    if (wasToggle) {
        sendAccessibleCheckedChange(this);
    }
}

bool TarrowEnvironmentButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter: setHovering(isEnabled()); break;
    case QEvent::Leave:
    case QEvent::HoverLeave: setHovering(false); break;
    case QEvent::Hide:
        // A button hidden while held comes back up: its release will not reach it.
        setHovering(false);
        setDown(false);
        break;
    case QEvent::EnabledChange: setHovering(isEnabled() && underMouse()); break;
    default: break;
    }
    // The button may be gone after its event: a deferred delete, or a click whose action removed it.
    const QPointer<TarrowEnvironmentButton> alive(this);
    const bool handled = QAbstractButton::event(event);
    if (alive) {
        followDown();
    }
    return handled;
}

void TarrowEnvironmentButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TarrowEnvironmentButton::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_.focusIn(event->reason());
    followKeyboardFocus();
    QAbstractButton::focusInEvent(event);
}

void TarrowEnvironmentButton::focusOutEvent(QFocusEvent* event)
{
    keyboardFocus_.focusOut(event->reason());
    followKeyboardFocus();
    QAbstractButton::focusOutEvent(event);
}

void TarrowEnvironmentButton::setHovering(bool hovering)
{
    if (hovering_ == hovering) {
        return;
    }
    hovering_ = hovering;
    hover_->set(hovering);
    hoverChanged();
    if (hoverHandler_) {
        hoverHandler_(hovering);
    }
}

void TarrowEnvironmentButton::followKeyboardFocus()
{
    // A focus event comes while the focus is already where it says.
    const bool shown = hasKeyboardFocus();
    if (keyboardFocusShown_ == shown) {
        return;
    }
    keyboardFocusShown_ = shown;
    focus_->set(shown);
    keyboardFocusChanged();
}

void TarrowEnvironmentButton::followDown()
{
    if (down_ == isDown()) {
        return;
    }
    down_ = isDown();
    press_->set(down_);
}

void TarrowEnvironmentButton::paintFocusOutline(QPainter& painter, const QPainterPath& shape, double lineWidth) const
{
    const double amount = focusAmount();
    if (amount <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QColor color = environment().theme.accent;
    color.setAlphaF(color.alphaF() * static_cast<float>(amount));
    painter.setPen(QPen(color, lineWidth));
    painter.drawPath(shape);
    painter.restore();
}
