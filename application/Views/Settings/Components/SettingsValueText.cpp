#include "Views/Settings/Components/SettingsValueText.h"

#include "TarrowKit/App/Views/Shared/TarrowAccessibleValueText.h"

#include <QAccessibleWidget>

namespace {

class SettingsValueTextAccessible final : public QAccessibleWidget {
public:
    explicit SettingsValueTextAccessible(SettingsValueText* label)
        : QAccessibleWidget(label, QAccessible::EditableText), shown_([label] { return label->text(); })
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(&shown_)
                                                  : QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? static_cast<QLabel*>(widget())->text() : QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

private:
    TarrowAccessibleValueText shown_;
};

QAccessibleInterface* makeSettingsValueTextInterface(const QString&, QObject* object)
{
    if (auto* label = dynamic_cast<SettingsValueText*>(object)) {
        return new SettingsValueTextAccessible(label);
    }
    return nullptr;
}

} // namespace

SettingsValueText::SettingsValueText(const QString& accessibleName, QWidget* parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(makeSettingsValueTextInterface);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(accessibleName);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}
