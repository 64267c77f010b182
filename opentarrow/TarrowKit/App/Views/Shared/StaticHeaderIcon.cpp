#include "TarrowKit/App/Views/Shared/StaticHeaderIcon.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QPainter>

#include <cmath>

StaticHeaderIcon::StaticHeaderIcon(std::string systemName, QWidget* parent)
    : TarrowEnvironmentView(parent), systemName_(std::move(systemName))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StaticHeaderIcon::setSystemName(std::string systemName)
{
    systemName_ = std::move(systemName);
    update();
}

QSize StaticHeaderIcon::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(environment().metrics.headerIconSize));
    return {side, side};
}

void StaticHeaderIcon::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    QPainter painter(this);
    TarrowSymbolImage::paint(painter, systemName_, QRectF(rect()).center(), values.typography.headerIcon,
                             values.theme.headerInactiveIcon);
}
