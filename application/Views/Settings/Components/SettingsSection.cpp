#include "Views/Settings/Components/SettingsSection.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The line between two rows, indented like the rows' content.
class RowSeparator final : public QWidget {
public:
    explicit RowSeparator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.1);
        painter.fillRect(rect().adjusted(SettingsSection::rowHorizontalPadding, 0, 0, 0), line);
    }
};

} // namespace

class SettingsSection::Box final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(tarrowRoundedRect(QRectF(rect()), cornerRadius, TarrowCornerStyle::circular),
                         boxColor(palette()));
    }
};

SettingsSection::SettingsSection(std::optional<std::string> title, QWidget* parent)
    : QWidget(parent), box_(new Box(this)), rows_(new QVBoxLayout(box_))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (title) {
        header_ = new QLabel(QString::fromStdString(*title), this);
        header_->setTextFormat(Qt::PlainText);
        header_->setWordWrap(true);
        header_->setFont(SettingsTextStyle::headline());
        header_->setContentsMargins(rowHorizontalPadding, 0, rowHorizontalPadding, 0);
        header_->setAccessibleName(QString::fromStdString(*title));
        // First among the children too, so a screen reader meets the title before the rows.
        header_->stackUnder(box_);
        layout->addWidget(header_);
    }
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    layout->addWidget(box_);
    box_->hide(); // until it holds a row
}

void SettingsSection::addRow(QWidget* row)
{
    QWidget* separator = nullptr;
    if (rowCount_ > 0) {
        separator = new RowSeparator(box_);
        rows_->addWidget(separator);
    }
    auto* padded = new QWidget(box_);
    auto* padding = new QVBoxLayout(padded);
    padding->setContentsMargins(rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
    padding->addWidget(row);
    rows_->addWidget(padded);
    placedRows_.push_back({row, padded, separator});
    ++rowCount_;
    box_->show();
}

void SettingsSection::setRowVisible(QWidget* row, bool visible)
{
    for (const PlacedRow& placed : placedRows_) {
        if (placed.row == row) {
            placed.padded->setVisible(visible);
            if (placed.separator) {
                placed.separator->setVisible(visible);
            }
        }
    }
}

QColor SettingsSection::boxColor(const QPalette& palette)
{
    return mixedColor(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.05);
}
