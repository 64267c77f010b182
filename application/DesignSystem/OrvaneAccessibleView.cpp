/*
 * Connects self-painted widgets to Qt's accessibility system. Once installFactory() has run, Qt
 * calls makeInterface() for an object, which wraps a described or decorative widget in an
 * interface that reads its description at query time. Because those answers are not stored, a
 * widget must call the matching notify method after a change for screen readers to ask again.
 */
#include "DesignSystem/OrvaneAccessibleView.h"

#include "TarrowKit/App/Views/Shared/TarrowAccessibleEvents.h"

#include <QWidget>

namespace {

// The mark is a dynamic property, so plain widgets such as labels can be hidden without
// implementing a description.
const char* const decorationProperty = "orvaneDecoration";

class Decoration final : public OrvaneAccessibleDescription {
public:
    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleName() const override { return {}; }
    bool isAccessibilityHidden() const override { return true; }
};

QAccessibleInterface* makeInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Checked before the widget's own description, so a marked widget is hidden even if it
    // describes itself.
    if (widget != nullptr && widget->property(decorationProperty).toBool()) {
        // One static object serves all decorations, as the interface keeps a reference that has to
        // outlive it.
        static const Decoration decoration;
        return new OrvaneAccessibleView(widget, decoration);
    }
    const auto* description = dynamic_cast<const OrvaneAccessibleDescription*>(object);
    if (widget == nullptr || description == nullptr) {
        // Null tells Qt that this factory does not handle the object, so it goes on to others.
        return nullptr;
    }
    return new OrvaneAccessibleView(widget, *description);
}

} // namespace

OrvaneAccessibleView::OrvaneAccessibleView(QWidget* widget, const OrvaneAccessibleDescription& description)
    : QAccessibleWidget(widget, description.accessibleRole()), description_(description)
{
}

QString OrvaneAccessibleView::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name: return description_.accessibleName();
    case QAccessible::Value: return description_.accessibleValue();
    // Other texts, such as the description or help, keep the standard widget answers.
    default: return QAccessibleWidget::text(kind);
    }
}

QAccessible::State OrvaneAccessibleView::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // A radio button tells its selection as its checked state, which screen readers speak.
    if (description_.accessibleRole() == QAccessible::RadioButton) {
        // Set for unselected buttons too, so they read as unchecked; other roles become selectable
        // only while selected.
        state.checkable = true;
        state.checked = description_.isAccessibleSelected();
    } else if (description_.isAccessibleSelected()) {
        state.selectable = true;
        state.selected = true;
    }
    if (description_.isAccessibilityHidden()) {
        state.invisible = true;
    }
    return state;
}

void OrvaneAccessibleView::installFactory()
{
    // The static's initialiser runs once, so calling this from many constructors installs one
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

void OrvaneAccessibleView::hideFromScreenReaders(QWidget* decoration)
{
    // A decoration may come before any described view, so the factory is installed here too.
    installFactory();
    decoration->setProperty(decorationProperty, true);
    // Keeps keyboard focus from landing on something screen readers skip.
    decoration->setFocusPolicy(Qt::NoFocus);
}

void OrvaneAccessibleView::notifyNameChanged(QWidget* widget)
{
    sendAccessibleNameChange(widget);
}

void OrvaneAccessibleView::notifyValueChanged(QWidget* widget)
{
    if (const auto* description = dynamic_cast<const OrvaneAccessibleDescription*>(widget)) {
        sendAccessibleValueChange(widget, description->accessibleValue());
    }
}

void OrvaneAccessibleView::notifySelectionChanged(QWidget* widget)
{
    const auto* description = dynamic_cast<const OrvaneAccessibleDescription*>(widget);
    // Follows the same split as state(), so the event names the state that actually changed.
    if (description != nullptr && description->accessibleRole() == QAccessible::RadioButton) {
        sendAccessibleCheckedChange(widget);
    } else {
        sendAccessibleSelectionChange(widget);
    }
}
