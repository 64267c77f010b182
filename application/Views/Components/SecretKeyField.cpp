#include "Views/Components/SecretKeyField.h"

SecretKeyField::SecretKeyField(QWidget* parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
}

void SecretKeyField::showDraft(const QString& draft)
{
    if (text() != draft)
        setText(draft);
}
