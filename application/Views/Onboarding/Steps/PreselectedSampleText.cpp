/*
 * Sets up a frameless, transparent text edit whose height follows its wrapped text. The
 * constructor fixes the sentence and its colours; after that heightForWidth is the one
 * measurement, used by both sizeHint and resizeEvent, so the two cannot disagree. showEvent
 * selects nothing itself: it queues the selection and the focus change, which run once control is
 * back in the event loop.
 */
#include "Views/Onboarding/Steps/PreselectedSampleText.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QPointer>
#include <QTextCursor>
#include <QMetaObject>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

PreselectedSampleText::PreselectedSampleText(const QString& text, QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setPlainText(text);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selectable by keyboard, yet nothing can be typed: no text cursor.
    setCursorWidth(0);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Sample sentence"));
    document()->setDocumentMargin(0);
    setFont(OnboardingTypography::body.font());
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);

    QPalette own = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        own.setColor(group, QPalette::Base, Qt::transparent);
        own.setColor(group, QPalette::Text, OnboardingPalette::primary);
        own.setColor(group, QPalette::Highlight, withOpacity(OnboardingPalette::accent, 0.32));
        own.setColor(group, QPalette::HighlightedText, OnboardingPalette::primary);
    }
    setPalette(own);
}

int PreselectedSampleText::heightForWidth(int width) const
{
    // A clone is measured because setting the text width on the live document would re-wrap the
    // text on screen. It has no parent, so it is deleted by hand.
    QTextDocument* measured = document()->clone();
    measured->setTextWidth(width);
    const int height = static_cast<int>(std::ceil(measured->size().height()));
    delete measured;
    // Rounding up keeps a fractional last line from being cut: 48.2 gives 49, while 17 is lifted
    // to 36.
    return std::max(minimumTextHeight, height);
}

QSize PreselectedSampleText::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 334;
    return QSize(width, heightForWidth(width));
}

void PreselectedSampleText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    const int wanted = heightForWidth(width());
    if (height() != wanted) {
        // Raising the minimum can resize the widget and bring it back here; the heights then match
        // and the repetition ends.
        setMinimumHeight(wanted);
        updateGeometry();
    }
}

bool PreselectedSampleText::isAllSelected() const
{
    const QTextCursor cursor = textCursor();
    // In an empty text both ends are 0 and would match, so emptiness is ruled out separately.
    return cursor.selectionStart() == 0 && cursor.selectionEnd() == toPlainText().size() && !toPlainText().isEmpty();
}

void PreselectedSampleText::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<PreselectedSampleText>(this)] {
            // The widget may have been destroyed or hidden before the queued call runs.
            if (!self || !self->isVisible()) {
                return;
            }
            self->selectAll();
            self->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}
