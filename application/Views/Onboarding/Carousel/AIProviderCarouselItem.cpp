#include "Views/Onboarding/Carousel/AIProviderCarouselItem.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselLayout.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"
#include "Views/Settings/AIProviderLogo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

using namespace AIProviderCarouselLayout;

constexpr double logoFrameWidth = 52;
constexpr double logoFrameHeight = 64;
constexpr double spacing = 6;

} // namespace

AIProviderCarouselItem::AIProviderCarouselItem(AIConnectionOption option, QWidget* parent)
    : QWidget(parent), option_(option)
{
    OrvaneAccessibleView::installFactory();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void AIProviderCarouselItem::setSelected(bool selected)
{
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    OrvaneAccessibleView::notifySelectionChanged(this);
}

QString AIProviderCarouselItem::accessibleName() const
{
    return title(option_) + QStringLiteral(", ") + methodLabel(option_);
}

QString AIProviderCarouselItem::title(AIConnectionOption option)
{
    return QString::fromUtf8(displayName(option).data(), static_cast<qsizetype>(displayName(option).size()));
}

QString AIProviderCarouselItem::methodLabel(AIConnectionOption option)
{
    const auto label = authenticationLabel(option);
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

double AIProviderCarouselItem::logoSize(AIConnectionOption option, bool selected)
{
    double size = 34;
    switch (option) {
    case AIConnectionOption::chatGPT:
    case AIConnectionOption::openAIAPIKey: size = 34; break;
    case AIConnectionOption::openRouter: size = 35; break;
    case AIConnectionOption::gemini: size = 31; break;
    case AIConnectionOption::claude: size = 32; break;
    }
    return selected ? size : size - 3;
}

QPixmap AIProviderCarouselItem::snapshot(AIConnectionOption option, bool selected, bool hovered,
                                         double devicePixelRatio)
{
    const QSizeF logical(cardWidth + 2 * snapshotMargin, stageHeight + 2 * snapshotMargin);
    QPixmap picture((logical * devicePixelRatio).toSize());
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(snapshotMargin, snapshotMargin);

    const bool emphasized = selected || hovered;
    const QRectF logoFrame(0, (stageHeight - logoFrameHeight) / 2, logoFrameWidth, logoFrameHeight);
    if (selected) {
        // A 52-point disc blurred by 20: a soft radial fall-off.
        const QPointF centre = logoFrame.center();
        QRadialGradient glow(centre, 26 + 20);
        const QColor core = withOpacity(OnboardingPalette::brandCore, 0.14);
        glow.setColorAt(0, core);
        glow.setColorAt(0.3, withOpacity(OnboardingPalette::brandCore, 0.11));
        glow.setColorAt(1, withOpacity(OnboardingPalette::brandCore, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, 46, 46);
    }
    const double logo = logoSize(option, selected);
    const QRectF logoSquare(logoFrame.center().x() - logo / 2, logoFrame.center().y() - logo / 2, logo, logo);
    const QColor logoColor = emphasized ? OnboardingPalette::primary : withOpacity(OnboardingPalette::secondary, 0.84);
    AIProviderLogo::paint(painter, providerOf(option), logoSquare, logoColor);

    const QFont titleFont =
        (selected ? OnboardingTypography::carouselTitleSelected : OnboardingTypography::emphasis).font();
    const QFont labelFont = OnboardingTypography::carouselLabel.font();
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF labelMetrics(labelFont);
    const double textLeft = logoFrameWidth + spacing;
    const double textWidth = cardWidth - textLeft;
    const double textHeight = titleMetrics.height() + 2 + labelMetrics.height();
    const double top = (stageHeight - textHeight) / 2;

    painter.setFont(titleFont);
    painter.setPen(emphasized ? OnboardingPalette::primary : OnboardingPalette::secondary);
    painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(option), Qt::ElideRight, textWidth));
    painter.setFont(labelFont);
    painter.setPen(withOpacity(OnboardingPalette::tertiary, selected ? 1 : 0.72));
    painter.drawText(QRectF(textLeft, top + titleMetrics.height() + 2, textWidth, labelMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(methodLabel(option), Qt::ElideRight, textWidth));
    return picture;
}
