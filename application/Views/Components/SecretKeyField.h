#pragma once

#include <QLineEdit>

// A masked field for an API key. Input methods are told the text is secret, so nothing is
// predicted or remembered. Callers write their draft on `textEdited` only (never
// `textChanged`, which also fires for the text they set) and show the stored draft through
// `showDraft`, which leaves the field alone while it already holds that text, so the cursor
// does not jump while someone types. Return is not consumed: the window's default button
// answers it.
class SecretKeyField : public QLineEdit {
public:
    explicit SecretKeyField(QWidget* parent = nullptr);

    void showDraft(const QString& draft);
};
