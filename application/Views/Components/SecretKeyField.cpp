#include "Views/Components/SecretKeyField.h"

#include <QAccessible>
#include <QStyle>

namespace {

QAccessible::UpdateHandler nextHandler = nullptr;

void deliver(QAccessibleEvent* event);

void maskSecretTextChanges(QAccessibleEvent* event)
{
    auto* field = dynamic_cast<SecretKeyField*>(event->object());
    if (field == nullptr) {
        deliver(event);
        return;
    }
    const QChar mask(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
    const auto masked = [mask](const QString& text) { return QString(text.size(), mask); };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent shown(field, inserted->changePosition(), masked(inserted->textInserted()));
        deliver(&shown);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent shown(field, removed->changePosition(), masked(removed->textRemoved()));
        deliver(&shown);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent shown(field, updated->changePosition(), masked(updated->textRemoved()),
                                         masked(updated->textInserted()));
        deliver(&shown);
        return;
    }
    default: deliver(event); return;
    }
}

// To the handler that was there before, else to the platform's bridge, which Qt reaches only
// while no handler is installed.
void deliver(QAccessibleEvent* event)
{
    if (nextHandler != nullptr) {
        nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(maskSecretTextChanges);
}

} // namespace

SecretKeyField::SecretKeyField(QWidget* parent) : QLineEdit(parent)
{
    static const bool masking = [] {
        maskAccessibleTextChanges();
        return true;
    }();
    (void)masking;
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
}

void SecretKeyField::maskAccessibleTextChanges()
{
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(maskSecretTextChanges);
    if (current != maskSecretTextChanges) {
        nextHandler = current;
    }
}

void SecretKeyField::showDraft(const QString& draft)
{
    if (text() != draft)
        setText(draft);
}
