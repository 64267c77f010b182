#pragma once

#include "Plugins/UI/PluginFeedback.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"

// A plug-in editor's last message in the subheadline font: a filled exclamation mark and the
// text in the warning colour for an error, else a filled check mark and the text in the
// success colour. The text is shown as plain text and wraps.
class PluginFeedbackLabel : public SettingsSymbolLabel {
public:
    explicit PluginFeedbackLabel(PluginFeedback feedback, QWidget* parent = nullptr);

    const PluginFeedback& feedback() const { return feedback_; }
    void setFeedback(PluginFeedback feedback);

    static const char* symbolFor(bool isError);

private:
    void apply();

    PluginFeedback feedback_;
};
