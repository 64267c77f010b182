/*
 * Shows an outcome as a symbol and text, coloured by whether it is an error. Construction and
 * setFeedback both end in apply, which redraws everything from the stored feedback_.
 */
#include "Plugins/UI/PluginFeedbackLabel.h"

#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QLabel>

// The base class is initialised first, so it reads feedback before the move into feedback_ empties
// it.
PluginFeedbackLabel::PluginFeedbackLabel(PluginFeedback feedback, QWidget* parent)
    : SettingsSymbolLabel(symbolFor(feedback.isError), feedback.message, parent), feedback_(std::move(feedback))
{
    setFont(SettingsTextStyle::subheadline());
    text()->setWordWrap(true);
    text()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    apply();
}

const char* PluginFeedbackLabel::symbolFor(bool isError)
{
    return isError ? "exclamationmark.circle.fill" : "checkmark.circle.fill";
}

void PluginFeedbackLabel::setFeedback(PluginFeedback feedback)
{
    feedback_ = std::move(feedback);
    apply();
}

void PluginFeedbackLabel::apply()
{
    setContent(symbolFor(feedback_.isError), feedback_.message);
    text()->setAccessibleName(QString::fromStdString(feedback_.message));
    setRole(feedback_.isError ? TarrowTextRole::warning : TarrowTextRole::success);
}
