#pragma once

#include "Services/CredentialFeedback.h"
#include "Views/Settings/Components/SettingsSection.h"

#include <optional>

class QLabel;
class OrvaneSelectionIconView;
class SettingsPage;

// The last outcome of a key or sign-in operation, as one untitled section: the message beside
// a warning triangle in the warning colour for an error, else beside a check mark in the
// success colour. The caller shows it only while there is feedback.
class SettingsFeedbackSection : public SettingsSection {
public:
    explicit SettingsFeedbackSection(CredentialFeedback feedback, QWidget* parent = nullptr);

    const CredentialFeedback& feedback() const { return feedback_; }
    void setFeedback(CredentialFeedback feedback);

    static const char* symbolName(bool isError);
    // Keeps a page's feedback section in step with the store's feedback: added at the end of
    // the page when feedback appears, updated in place, removed when it goes.
    static void show(const std::optional<CredentialFeedback>& feedback, SettingsFeedbackSection*& section,
                     SettingsPage& page);
    QLabel* message() const { return message_; }
    OrvaneSelectionIconView* symbol() const { return symbol_; }

private:
    void apply();

    CredentialFeedback feedback_;
    OrvaneSelectionIconView* symbol_;
    QLabel* message_;
};
