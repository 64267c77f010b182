#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>


// A view that paints itself describes itself to screen readers through this: its role, its
// spoken name and value, and whether it is the selected one of a group. A view that derives
// from it gets an OrvaneAccessibleView as its QAccessibleInterface.
class OrvaneAccessibleDescription {
public:
    virtual ~OrvaneAccessibleDescription() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleName() const = 0;
    virtual QString accessibleValue() const { return {}; }
    // A radio button's selection is its checked state.
    virtual bool isAccessibleSelected() const { return false; }
    // Decoration that the control around it already names: screen readers skip it.
    virtual bool isAccessibilityHidden() const { return false; }
};

// The accessibility interface of a painted view: what its OrvaneAccessibleDescription says.
class OrvaneAccessibleView final : public QAccessibleWidget {
public:
    OrvaneAccessibleView(QWidget* widget, const OrvaneAccessibleDescription& description);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;

    // Makes Qt ask painted views for their descriptions; views call it when they are made.
    static void installFactory();
    // Marks a picture or part that what holds it already speaks for (a symbol beside its
    // heading, the keys of a named row): screen readers skip it.
    static void hideFromScreenReaders(QWidget* decoration);
    // Tell screen readers what changed about a painted view: its spoken name, its value (what
    // its description's accessibleValue now says), or whether it is the selected one.
    static void notifyNameChanged(QWidget* widget);
    static void notifyValueChanged(QWidget* widget);
    static void notifySelectionChanged(QWidget* widget);

private:
    const OrvaneAccessibleDescription& description_;
};
