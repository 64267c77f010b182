/*
 * Builds the head of a setup step as a left-aligned column of symbol tile, title and subtitle. The
 * constructor does all the set-up once (fonts, colours, wrapping, layout), and only the tile has
 * painting code of its own, drawing its symbol centred on a faint rounded square. The two texts
 * are ordinary labels that take their colours through their own palettes.
 */
#include "Views/Onboarding/Controls/OnboardingStepHeader.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Onboarding/Controls/OnboardingSpacedText.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTypography.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

class OnboardingStepHeader::Tile : public QWidget {
public:
    Tile(std::string symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol))
    {
        setFixedSize(tileSize, tileSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(tarrowRoundedRect(QRectF(rect()), 8), withOpacity(OnboardingPalette::primary, 0.055));
        const TarrowFontSpec& symbolFont = OnboardingTypography::emphasis;
        TarrowSymbolImage::paint(painter, symbol_, QRectF(rect()).center(), symbolFont, OnboardingPalette::accent);
    }

private:
    std::string symbol_;
};

namespace {

// Copies the label's palette, changes the one role a QLabel draws its text in and sets it back, so
// its other colours stay as they were.
void setForeground(QLabel* label, const QColor& color)
{
    QPalette own = label->palette();
    own.setColor(QPalette::WindowText, color);
    label->setPalette(own);
}

} // namespace

// The tile copies its symbol from systemImage_, not from the parameter, which has been moved from
// by then; systemImage_ must therefore stay declared before tile_.
OnboardingStepHeader::OnboardingStepHeader(std::string systemImage, std::string title, std::string subtitle,
                                           QWidget* parent)
    : QWidget(parent), systemImage_(std::move(systemImage)), tile_(new Tile(systemImage_, this)),
      title_(new QLabel(QString::fromStdString(title), this)), subtitle_(new QLabel(this))
{
    OrvaneSymbolPaths::registerAll();
    QFont titleFont = OnboardingTypography::stepTitle.font();
    // Absolute spacing is added to each letter's advance, so the negative value pulls the title's
    // letters 0.8 pixels closer.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    title_->setFont(titleFont);
    subtitle_->setFont(OnboardingTypography::subtitle.font());
    setForeground(title_, OnboardingPalette::primary);
    setForeground(subtitle_, OnboardingPalette::secondary);
    // Keeps a title that holds angle brackets from being read as markup.
    title_->setTextFormat(Qt::PlainText);
    setOnboardingSpacedText(*subtitle_, QString::fromStdString(subtitle), subtitleLineSpacing, Qt::AlignLeft);
    for (QLabel* text : {title_, subtitle_}) {
        text->setWordWrap(true);
        // As tall as its lines at the width it is given, not at the width its hint guesses.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        text->setSizePolicy(policy);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(tile_, 0, Qt::AlignLeft);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}
