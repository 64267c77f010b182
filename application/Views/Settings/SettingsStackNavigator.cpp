#include "Views/Settings/SettingsStackNavigator.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

SettingsStackNavigator::SettingsStackNavigator(QWidget* root, Destination destination, QWidget* parent)
    : QStackedWidget(parent), root_(root), destination_(std::move(destination)), detail_(new QWidget)
{
    OrvaneSymbolPaths::registerAll();
    addWidget(root_);
    auto* layout = new QVBoxLayout(detail_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 0);
    bar->setSpacing(8);
    backButton_ = new QToolButton(detail_);
    backButton_->setAutoRaise(true);
    backButton_->setToolTip(QStringLiteral("Back"));
    backButton_->setAccessibleName(QStringLiteral("Back"));
    backButton_->setIcon(QIcon(TarrowSymbolImage::image("chevron.backward", 14, palette().color(QPalette::WindowText))));
    connect(backButton_, &QToolButton::clicked, this, &SettingsStackNavigator::back);
    title_ = new QLabel(detail_);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(SettingsTextStyle::headline());
    bar->addWidget(backButton_);
    bar->addWidget(title_, 1);
    layout->addLayout(bar);
    addWidget(detail_);
    setCurrentWidget(root_);
}

void SettingsStackNavigator::open(const SettingsRoute& route)
{
    if (route_ == route) {
        return;
    }
    if (detailPage_) {
        detailPage_->hide();
        detailPage_->deleteLater();
        detailPage_ = nullptr;
    }
    route_ = route;
    title_->setText(QString::fromStdString(route.title()));
    detailPage_ = destination_ ? destination_(route) : nullptr;
    if (detailPage_) {
        static_cast<QVBoxLayout*>(detail_->layout())->addWidget(detailPage_, 1);
    }
    setCurrentWidget(detail_);
}

void SettingsStackNavigator::back()
{
    if (detailPage_) {
        detailPage_->hide();
        detailPage_->deleteLater();
        detailPage_ = nullptr;
    }
    route_.reset();
    setCurrentWidget(root_);
}
