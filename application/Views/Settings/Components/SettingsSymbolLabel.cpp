#include "Views/Settings/Components/SettingsSymbolLabel.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/OrvaneSymbolPaths.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsSymbolLabel::SettingsSymbolLabel(std::string symbol, std::string text, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)),
      icon_(new OrvaneSelectionIconView(OrvaneSelectionIcon::system(symbol_), 13, this)),
      text_(new QLabel(QString::fromStdString(text), this))
{
    OrvaneSymbolPaths::registerAll();
    text_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 0, Qt::AlignVCenter);
    setRole(TarrowTextRole::primary);
}

void SettingsSymbolLabel::setContent(std::string symbol, std::string text)
{
    symbol_ = std::move(symbol);
    icon_->setIcon(OrvaneSelectionIcon::system(symbol_));
    text_->setText(QString::fromStdString(text));
}

void SettingsSymbolLabel::setRole(TarrowTextRole role)
{
    TarrowWindowTheme::setTextRole(icon_, role);
    TarrowWindowTheme::setTextRole(text_, role);
}
