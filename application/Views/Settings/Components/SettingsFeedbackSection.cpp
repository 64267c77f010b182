/*
 * Displays an operation's outcome as a symbol and a message, and manages the section's lifetime
 * for a page. show() is the entry point for callers that hold an optional feedback: it creates,
 * updates or deletes the section. The constructor and setFeedback() both store the feedback and
 * let apply() derive the colour, symbol and texts from it.
 */
#include "Views/Settings/Components/SettingsFeedbackSection.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsFeedbackSection::SettingsFeedbackSection(CredentialFeedback feedback, QWidget* parent)
    : SettingsSection(std::nullopt, parent), feedback_(std::move(feedback)),
      symbol_(new OrvaneSelectionIconView(OrvaneSelectionIcon::system(symbolName(false)), 14)), message_(new QLabel)
{
    OrvaneSymbolPaths::registerAll();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    symbol_->setParent(row);
    message_->setParent(row);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    // The message takes the remaining width and wraps within it, while the symbol stays level with
    // the top of the text.
    layout->addWidget(message_, 1);
    addRow(row);
    apply();
}

const char* SettingsFeedbackSection::symbolName(bool isError)
{
    return isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill";
}

void SettingsFeedbackSection::setFeedback(CredentialFeedback feedback)
{
    feedback_ = std::move(feedback);
    apply();
}

void SettingsFeedbackSection::apply()
{
    const TarrowTextRole role = feedback_.isError ? TarrowTextRole::warning : TarrowTextRole::success;
    TarrowWindowTheme::setTextRole(symbol_, role);
    TarrowWindowTheme::setTextRole(message_, role);
    // Set on each update, because the constructor starts with the success symbol whatever the
    // feedback is.
    symbol_->setIcon(OrvaneSelectionIcon::system(symbolName(feedback_.isError)));
    message_->setText(QString::fromStdString(feedback_.message));
    message_->setAccessibleName(QString::fromStdString(feedback_.message));
}

// `section` is the caller's own pointer, null while no section is shown, and is changed here. With
// neither feedback nor a section, nothing happens.
void SettingsFeedbackSection::show(const std::optional<CredentialFeedback>& feedback, SettingsFeedbackSection*& section,
                                   SettingsPage& page)
{
    if (feedback && section) {
        section->setFeedback(*feedback);
    } else if (feedback) {
        section = new SettingsFeedbackSection(*feedback);
        page.addSection(section);
    } else if (section) {
        // Deleting the widget also takes it out of the page's layout. The pointer must then be
        // cleared, or the next feedback would update a deleted section.
        delete section;
        section = nullptr;
    }
}
