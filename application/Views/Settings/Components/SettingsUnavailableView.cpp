#include "Views/Settings/Components/SettingsUnavailableView.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

SettingsUnavailableView::SettingsUnavailableView(const std::string& title, std::string symbol,
                                                 const std::string& description, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), symbolLabel_(new QLabel), title_(new QLabel),
      description_(new QLabel)
{
    OrvaneSymbolPaths::registerAll();
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->addStretch(1);
    symbolLabel_->setAlignment(Qt::AlignHCenter);
    title_->setText(QString::fromStdString(title));
    QFont titleFont = SettingsTextStyle::headline();
    titleFont.setPixelSize(20);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setTextFormat(Qt::PlainText);
    description_->setText(QString::fromStdString(description));
    description_->setFont(SettingsTextStyle::subheadline());
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::PlainText);
    TarrowWindowTheme::setTextRole(description_, TarrowTextRole::secondary);
    column->addWidget(symbolLabel_);
    column->addWidget(title_);
    column->addWidget(description_);
    column->addStretch(1);
    paintSymbol();
}

void SettingsUnavailableView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbol is a pixmap drawn in the theme's colour: a new theme redraws it.
    if (event->type() == QEvent::PaletteChange) {
        paintSymbol();
    }
}

void SettingsUnavailableView::paintSymbol()
{
    const QColor secondary = TarrowWindowTheme::of(this).secondaryText;
    symbolLabel_->setPixmap(TarrowSymbolImage::image(symbol_, 40, secondary, 1.6, devicePixelRatioF()));
}
