#pragma once

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QString>

#include <optional>

// A view that paints itself describes itself to screen readers through this: its role, its
// spoken name and value, and whether it is the selected one of a group. A view that derives
// from it gets an OrvaneAccessibleView as its QAccessibleInterface.
class OrvaneAccessibleDescription {
public:
    virtual ~OrvaneAccessibleDescription() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleName() const = 0;
    virtual QString accessibleValue() const { return {}; }
    // Where a progress stands, as numbers a screen reader reads: within `minimum` … `maximum`.
    struct Amount {
        double current = 0;
        double minimum = 0;
        double maximum = 0;
    };
    virtual std::optional<Amount> accessibleAmount() const { return std::nullopt; }
    virtual bool isAccessibleSelected() const { return false; }
    // Decoration that the control around it already names: screen readers skip it.
    virtual bool isAccessibilityHidden() const { return false; }
};

// The accessibility interface of a painted view: what its OrvaneAccessibleDescription says.
class OrvaneAccessibleView final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    OrvaneAccessibleView(QWidget* widget, const OrvaneAccessibleDescription& description);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    // A value interface only for a view that tells an amount.
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1; }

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
