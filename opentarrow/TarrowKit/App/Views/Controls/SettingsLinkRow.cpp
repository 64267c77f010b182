#include "TarrowKit/App/Views/Controls/SettingsLinkRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SettingsLinkRow::SettingsLinkRow(QWidget* leading, QLabel* title, QWidget* secondLine, QWidget* trailing,
                                 Spacing spacing, QWidget* parent)
    : TarrowEnvironmentButton(parent), title_(title)
{
    // A button's children would draw in ButtonText; the row's texts use the window's roles like
    // the rest of the page.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title_->text());

    auto* texts = new QVBoxLayout;
    texts->setSpacing(spacing.lines);
    texts->addWidget(title_);
    if (secondLine) {
        texts->addWidget(secondLine);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing.columns);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    if (trailing) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // The whole row is the button: its parts take no clicks of their own.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QSize SettingsLinkRow::sizeHint() const
{
    return layout()->sizeHint();
}

void SettingsLinkRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    paintFocusOutline(painter, outline);
}
