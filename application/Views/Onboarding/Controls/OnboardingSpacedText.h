#pragma once

#include <QString>
#include <Qt>

class QLabel;

// Shows `text` in `label` with `lineSpacing` points between its lines beyond the font's own,
// wrapped lines and line breaks alike, aligned as `alignment` says. The text is shown as
// written, never read as markup.
void setOnboardingSpacedText(QLabel& label, const QString& text, int lineSpacing, Qt::Alignment alignment);
