#include "Views/Result/TranslationOriginalDisclosure.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/ContentDirectionLayout.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "DesignSystem/OrvaneAccessibleView.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

std::optional<TarrowAnimation> toggleAnimation()
{
    if (TarrowMotionPreference::shared().reduceMotion()) {
        return std::nullopt;
    }
    return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.18);
}

} // namespace

// The disclosure's header row: symbol, "Original text", and a chevron that turns over while
// expanded; brighter while hovered or focused from the keyboard.
class TranslationOriginalHeader final : public TarrowEnvironmentButton {
public:
    TranslationOriginalHeader(const OrvaneViewContext& context, std::function<void()> onPress, QWidget* parent)
        : TarrowEnvironmentButton(parent), rotation_(context.frameClock, 0)
    {
        setFixedHeight(TranslationOriginalDisclosure::headerHeight);
        setCursor(Qt::PointingHandCursor);
        // The foreground fades with hover and brightens at once with keyboard focus.
        easeInteraction(context.frameClock,
                        {.hover = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.1)});
        setAction(std::move(onPress));
        rotation_.setOnChange([this](const double&) { update(); });
    }

    void setExpanded(bool expanded)
    {
        expanded_ = expanded;
        rotation_.set(expanded ? 180 : 0, toggleAnimation());
        notifyAccessibleValueChanged();
    }

    QString accessibleLabel() const override { return QStringLiteral("Original text"); }
    QString accessibleValue() const override
    {
        return expanded_ ? QStringLiteral("Expanded") : QStringLiteral("Collapsed");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto theme = environment().theme;
        const double amount = std::max(hoverAmount(), focusAmount());
        const QColor color = mixedColor(theme.secondaryLabel, theme.primaryLabel, amount);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double middle = height() / 2.0;
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        constexpr double quoteSide = 12;   // a 10-point symbol
        constexpr double chevronSide = 10; // a 9-point symbol
        const QFont font = OrvanePanelTypography::disclosureTitle.font();
        const QString title = QStringLiteral("Original text");
        const double titleWidth = QFontMetricsF(font).horizontalAdvance(title);
        const double quoteX = rightToLeft ? width() - quoteSide : 0;
        const double titleX = rightToLeft ? quoteX - 4 - titleWidth : quoteSide + 4;
        const double chevronX = rightToLeft ? 0 : width() - chevronSide;
        const double weight = TarrowSymbolImage::weightFor(QFont::DemiBold);
        TarrowSymbolImage::paint(painter, "text.quote", QRectF(quoteX, middle - quoteSide / 2, quoteSide, quoteSide),
                                 color, weight);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(titleX, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        const QRectF chevron(chevronX, middle - chevronSide / 2, chevronSide, chevronSide);
        painter.translate(chevron.center());
        painter.rotate(rotation_.presentedValue());
        painter.translate(-chevron.center());
        TarrowSymbolImage::paint(painter, "chevron.down", chevron, color, weight);
    }

private:
    bool expanded_ = false;
    TarrowAnimatedValue<double> rotation_;
};

TranslationOriginalDisclosure::TranslationOriginalDisclosure(const OrvaneViewContext& context, std::string text,
                                                             QWidget* parent)
    : TarrowEnvironmentView(parent), header_(new TranslationOriginalHeader(
                                         context, [this] { toggle(); }, this)),
      textView_(new QTextBrowser(this)), textHeight_(context.frameClock, 0)
{
    OrvaneSymbolPaths::registerAll();
    OrvaneAccessibleView::installFactory();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0); // the hairline is painted in the top point
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(textView_);

    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setOpenLinks(false);
    textView_->setUndoRedoEnabled(false);
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAutoFillBackground(false);
    textView_->setPlainText(QString::fromStdString(text)); // verbatim: never read as markup
    QTextDocument* document = textView_->document();
    document->setDocumentMargin(0);
    QTextFrameFormat padding = document->rootFrame()->frameFormat();
    padding.setTopMargin(4);
    padding.setBottomMargin(4);
    document->rootFrame()->setFrameFormat(padding);
    ContentDirectionLayout(text).apply(*textView_->document());
    applyTextStyle(environment().theme);
    new TarrowEnvironmentObserver(this,
                                  [this](const TarrowEnvironmentValues& values) { applyTextStyle(values.theme); });
    textView_->setFixedHeight(0);
    textView_->hide();

    // The text comes in and goes out fading, moving from the top edge: while its height changes,
    // the view shows the bottom of its first lines, which so slide down into place.
    textOpacity_ = new QGraphicsOpacityEffect(textView_);
    textOpacity_->setEnabled(false);
    textView_->setGraphicsEffect(textOpacity_);
    textHeight_.setOnChange([this](const double& height) {
        textView_->setFixedHeight(int(std::lround(height)));
        const double progress = fullTextHeight_ > 0 ? std::clamp(height / fullTextHeight_, 0.0, 1.0) : 1.0;
        textOpacity_->setOpacity(progress);
        textOpacity_->setEnabled(progress < 1);
        textView_->verticalScrollBar()->setValue(int(std::lround(fullTextHeight_ - height)));
    });
    textHeight_.setOnFinished([this] {
        if (!expanded_) {
            textView_->hide();
        }
    });
}

TranslationOriginalDisclosure::~TranslationOriginalDisclosure() = default;

QWidget* TranslationOriginalDisclosure::header() const
{
    return header_;
}

void TranslationOriginalDisclosure::toggle()
{
    expanded_ = !expanded_;
    header_->setExpanded(expanded_);
    if (expanded_) {
        textView_->show();
    }
    fullTextHeight_ = expandedTextHeight();
    textHeight_.set(expanded_ ? fullTextHeight_ : 0, toggleAnimation());
    if (!expanded_ && !textHeight_.isAnimating()) {
        textView_->hide();
    }
}

int TranslationOriginalDisclosure::expandedTextHeight() const
{
    QTextDocument* document = textView_->document();
    document->setTextWidth(std::max(1, width()));
    const int content = int(std::ceil(document->size().height()));
    return std::min(content, maximumTextHeight);
}

void TranslationOriginalDisclosure::applyTextStyle(const TarrowResolvedTheme& theme)
{
    textView_->setFont(OrvanePanelTypography::disclosureText.font());
    QPalette palette = textView_->palette();
    palette.setColor(QPalette::Text, theme.secondaryLabel);
    palette.setColor(QPalette::Base, Qt::transparent);
    textView_->setPalette(palette);
}

void TranslationOriginalDisclosure::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), withOpacity(environment().theme.subtleStroke, 0.55));
}
