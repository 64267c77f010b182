#include "Views/Settings/Components/SettingsSymbolLabel.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "Views/Components/OrvaneSymbolPaths.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsSymbolLabel::SettingsSymbolLabel(std::string symbol, std::string text, QWidget* parent)
    : QWidget(parent)
    , symbol_(std::move(symbol))
    , icon_(new OrvaneSelectionIconView(OrvaneSelectionIcon::system(symbol_), 13, this))
    , text_(new QLabel(QString::fromStdString(text), this))
{
    OrvaneSymbolPaths::registerAll();
    text_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 0, Qt::AlignVCenter);
    apply();
}

void SettingsSymbolLabel::setContent(std::string symbol, std::string text)
{
    symbol_ = std::move(symbol);
    icon_->setIcon(OrvaneSelectionIcon::system(symbol_));
    text_->setText(QString::fromStdString(text));
}

void SettingsSymbolLabel::setColor(QColor color)
{
    color_ = color;
    apply();
}

void SettingsSymbolLabel::apply()
{
    for (QWidget* part : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(text_)}) {
        QPalette own = part->palette();
        own.setColor(QPalette::WindowText, color_.isValid() ? color_ : palette().color(QPalette::WindowText));
        part->setPalette(own);
    }
}
