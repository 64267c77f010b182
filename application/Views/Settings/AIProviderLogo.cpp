#include "Views/Settings/AIProviderLogo.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneSymbolPaths.h"

#include <QPainter>

#include <cmath>

AIProviderLogo::AIProviderLogo(AIProvider provider, double size, QColor color, QWidget* parent)
    : QWidget(parent), provider_(provider), size_(size), color_(std::move(color))
{
    OrvaneSymbolPaths::registerAll();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const int edge = static_cast<int>(std::ceil(size_));
    setFixedSize(edge, edge);
}

std::string_view AIProviderLogo::assetName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openRouter: return "ProviderLogoOpenRouter";
    case AIProvider::openAI: return "ProviderLogoOpenAI";
    case AIProvider::gemini: return "ProviderLogoGemini";
    case AIProvider::claude: return "ProviderLogoAnthropic";
    }
    return {};
}

void AIProviderLogo::paint(QPainter& painter, AIProvider provider, const QRectF& square, const QColor& color)
{
    OrvaneSymbolPaths::registerAll();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TarrowSymbolImage::paint(painter, assetName(provider), square, color);
    painter.restore();
}

void AIProviderLogo::setColor(const QColor& color)
{
    if (color != color_) {
        color_ = color;
        update();
    }
}

QSize AIProviderLogo::sizeHint() const
{
    const int edge = static_cast<int>(std::ceil(size_));
    return {edge, edge};
}

void AIProviderLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paint(painter, provider_, square, color_.isValid() ? color_ : palette().color(QPalette::WindowText));
}
