#pragma once

#include <QLineEdit>

// A masked field for an API key. Input methods are told the text is secret, so nothing is
// predicted or remembered, and screen readers meet password text: the text changes they are
// told of carry the mask character in place of what was typed (Qt's own events carry the typed
// characters, which a reader echoes). Callers write their draft on `textEdited` only (never
// `textChanged`, which also fires for the text they set) and show the stored draft through
// `showDraft`, which leaves the field alone while it already holds that text, so the cursor
// does not jump while someone types. Return is not consumed: the window's default button
// answers it.
class SecretKeyField : public QLineEdit {
public:
    explicit SecretKeyField(QWidget* parent = nullptr);

    void showDraft(const QString& draft);

    // Puts the masking of text changes in front of whatever receives accessibility events now.
    // Every field does this once it is made.
    static void maskAccessibleTextChanges();
};
