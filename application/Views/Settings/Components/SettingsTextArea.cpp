#include "Views/Settings/Components/SettingsTextArea.h"

#include "Support/UnicodeText.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

SettingsTextArea::SettingsTextArea(std::function<std::string()> read, std::function<void(std::string)> write,
                                   std::string placeholder, std::string accessibilityLabel, int limit, QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write)), limit_(limit), field_(new QPlainTextEdit),
      counter_(new QLabel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    field_->setPlaceholderText(QString::fromStdString(placeholder));
    field_->setAccessibleName(QString::fromStdString(accessibilityLabel));
    field_->setTabChangesFocus(true);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const int lineHeight = QFontMetrics(field_->font()).lineSpacing();
    const int frame = 2 * field_->frameWidth() + static_cast<int>(std::ceil(2 * field_->document()->documentMargin()));
    field_->setMinimumHeight(minimumLines * lineHeight + frame);
    field_->setMaximumHeight(maximumLines * lineHeight + frame);
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(field_);

    auto* counterRow = new QHBoxLayout;
    counterRow->addStretch(1);
    counter_->setFont(SettingsTextStyle::caption());
    counter_->setTextFormat(Qt::PlainText);
    counterRow->addWidget(counter_);
    column->addLayout(counterRow);

    TarrowWindowTheme::setTextRole(counter_, TarrowTextRole::tertiary);
    refresh();
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        if (!applying_) {
            edited();
        }
    });
}

QString SettingsTextArea::counterText(const std::string& text, int limit, const QLocale& locale)
{
    return QString::number(graphemeCount(text)) + QLatin1Char('/') + locale.toString(limit);
}

void SettingsTextArea::refresh()
{
    const std::string text = read_();
    const QString shown = QString::fromStdString(text);
    if (field_->toPlainText() != shown) {
        const QScopedValueRollback applying(applying_, true);
        const int position = field_->textCursor().position();
        field_->setPlainText(shown);
        QTextCursor cursor = field_->textCursor();
        cursor.setPosition(std::min(position, static_cast<int>(shown.size())));
        field_->setTextCursor(cursor);
    }
    showCount(text);
}

void SettingsTextArea::edited()
{
    // The document holds no pre-edit text: it stays in the layout until committed.
    const QString typed = field_->toPlainText();
    std::string text = typed.toStdString();
    if (text == read_()) {
        showCount(text);
        return;
    }
    std::string kept = graphemePrefix(text, static_cast<std::size_t>(std::max(limit_, 0)));
    if (kept.size() != text.size()) {
        // Drops the tail with one edit, so the cursor and the undo history stay.
        const QScopedValueRollback applying(applying_, true);
        const int keptLength = static_cast<int>(QString::fromStdString(kept).size());
        const int position = field_->textCursor().position();
        QTextCursor tail(field_->document());
        tail.setPosition(keptLength);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
        QTextCursor cursor = field_->textCursor();
        cursor.setPosition(std::min(position, keptLength));
        field_->setTextCursor(cursor);
    }
    showCount(kept);
    write_(std::move(kept));
}

void SettingsTextArea::showCount(const std::string& text)
{
    counter_->setText(counterText(text, limit_, QLocale()));
}
