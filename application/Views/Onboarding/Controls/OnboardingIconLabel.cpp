/*
 * Shows a symbol beside a wrapping text. The symbol's widget holds no copy of what it draws: at
 * each paint it asks its owner for the name and colour, so set() stores both before it asks for a
 * repaint. The text lives in the label alone, and text() reads it back from there.
 */
#include "Views/Onboarding/Controls/OnboardingIconLabel.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {

// Binding a reference reads nothing, so the font is first used when a label is built.
const TarrowFontSpec& lineFont = OnboardingTypography::caption;

} // namespace

class OnboardingIconLabel::Symbol final : public QWidget {
public:
    Symbol(const OnboardingIconLabel& owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        // As tall as one line of the text, so the symbol sits level with its first line.
        const int side = static_cast<int>(std::ceil(TarrowSymbolImage::glyphSize(lineFont)));
        setFixedSize(side, QFontMetrics(lineFont.font()).height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TarrowSymbolImage::paint(painter, owner_.symbol(), QRectF(rect()).center(), lineFont, owner_.symbolColor());
    }

private:
    const OnboardingIconLabel& owner_;
};

// Symbol receives *this before set() has given the members their values. Its constructor must
// therefore only store the reference and leave reading to the paint.
OnboardingIconLabel::OnboardingIconLabel(std::string symbol, const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), icon_(new Symbol(*this, this)), label_(new QLabel(this))
{
    OrvaneSymbolPaths::registerAll();
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(lineFont.font());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(label_, 1);
    set(std::move(symbol), text, color);
}

// Each call replaces both colours. Leaving out `symbolColor` stores an invalid colour, which drops
// an earlier one and makes symbolColor() fall back to `color`.
void OnboardingIconLabel::set(std::string symbol, const QString& text, const QColor& color, QColor symbolColor)
{
    symbol_ = std::move(symbol);
    color_ = color;
    symbolColor_ = std::move(symbolColor);
    if (label_->text() != text) {
        label_->setText(text);
    }
    QPalette own = label_->palette();
    own.setColor(QPalette::WindowText, color);
    label_->setPalette(own);
    icon_->update();
}

QString OnboardingIconLabel::text() const
{
    return label_->text();
}

QWidget* OnboardingIconLabel::symbolView() const
{
    return icon_;
}
