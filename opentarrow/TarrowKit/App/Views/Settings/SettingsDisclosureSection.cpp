#include "TarrowKit/App/Views/Settings/SettingsDisclosureSection.h"

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Settings/SettingsSectionLabel.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

int disclosurePoints(double value)
{
    return static_cast<int>(std::lround(value));
}

TarrowAnimation disclosureSpring()
{
    return TarrowAnimation::spring(0.3, 0.86, 0);
}

} // namespace

// The chevron in the gutter and the caption after it; the whole row takes the click. A caption
// wider than the row wraps, the chevron beside its first line.
class SettingsDisclosureSection::Header final : public TarrowEnvironmentButton {
public:
    Header(QString title, const SettingsDisclosureSection& section)
        : section_(section), label_(new SettingsSectionLabel(std::move(title), this))
    {
        setFocusPolicy(Qt::StrongFocus);
        // Not Fixed: a layout holds a fixed widget to its one-line height, whatever its caption needs.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setText(label_->text());
    }

    QSize sizeHint() const override { return {captionInset() + label_->sizeHint().width(), firstLineHeight()}; }
    QSize minimumSizeHint() const override { return {captionInset(), firstLineHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return std::max(firstLineHeight(), captionTop() + label_->heightForWidth(width - captionInset()));
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int labelWidth = std::max(0, width() - captionInset());
        label_->setGeometry(captionInset(), captionTop(), labelWidth, label_->heightForWidth(labelWidth));
    }

    void paintEvent(QPaintEvent*) override
    {
        const TarrowEnvironmentValues values = environment();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.save();
        painter.translate(values.metrics.settingsDisclosureGutter / 2, firstLineHeight() / 2.0);
        painter.rotate(section_.chevronAngle());
        TarrowSymbolImage::paint(painter, "chevron.right", QPointF(0, 0), values.typography.settingsDisclosureChevron,
                                 values.theme.quaternaryLabel);
        painter.restore();
        paintFocusOutline(painter,
                          tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, TarrowCornerStyle::circular));
    }

private:
    int captionInset() const
    {
        const TarrowChromeMetrics metrics = environment().metrics;
        return disclosurePoints(metrics.settingsDisclosureGutter + metrics.settingsInlineSpacing);
    }
    int chevronHeight() const
    {
        return static_cast<int>(
            std::ceil(TarrowSymbolImage::glyphSize(environment().typography.settingsDisclosureChevron)));
    }
    // The band of the first line: the taller of the chevron and a line of the caption.
    int firstLineHeight() const { return std::max(label_->lineHeight(), chevronHeight()); }
    int captionTop() const { return (firstLineHeight() - label_->lineHeight()) / 2; }

    const SettingsDisclosureSection& section_;
    SettingsSectionLabel* label_;
};

// The line that runs down the gutter beside an open group's rows, under the chevron's centre.
class SettingsDisclosureSection::Connector final : public TarrowEnvironmentView {
public:
    explicit Connector(QWidget* parent) : TarrowEnvironmentView(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // Two points wide, the line centred: the gutter's centre falls between whole points.
    QSize sizeHint() const override { return {2, 0}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarrowEnvironmentValues values = environment();
        const double lineWidth = values.metrics.settingsConnectorWidth;
        QColor fill = values.theme.subtleStroke;
        fill.setAlphaF(static_cast<float>(fill.alphaF() * values.metrics.settingsConnectorOpacity));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // On whole pixels, so that a one-point line stays one pixel wide.
        const double left = std::round((width() - lineWidth) / 2);
        painter.fillPath(tarrowRoundedRect(QRectF(left, 0, lineWidth, height()), 0.5), fill);
    }
};

SettingsDisclosureSection::SettingsDisclosureSection(QString title, ContentBuilder content,
                                                     TarrowFrameClock* frameClock, QWidget* parent)
    : TarrowEnvironmentView(parent), title_(std::move(title)), build_(std::move(content)), frameClock_(frameClock),
      header_(new Header(title_, *this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(disclosurePoints(environment().metrics.settingsBlockSpacing));
    column->addWidget(header_);
    if (frameClock_) {
        chevron_ = std::make_unique<TarrowAnimatedValue<double>>(*frameClock_, 0.0);
        chevron_->setOnChange([this](const double&) { header_->update(); });
    }
}

SettingsDisclosureSection::~SettingsDisclosureSection() = default;

QWidget* SettingsDisclosureSection::header() const
{
    return header_;
}

void SettingsDisclosureSection::setOnToggle(std::function<void()> onToggle)
{
    header_->setAction(std::move(onToggle));
}

double SettingsDisclosureSection::chevronAngle() const
{
    if (chevron_) {
        return chevron_->presentedValue();
    }
    return expanded_ ? 90 : 0;
}

void SettingsDisclosureSection::setExpanded(bool expanded, bool animate)
{
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    const bool moves = animate && frameClock_;
    if (chevron_) {
        chevron_->set(expanded ? 90.0 : 0.0, moves ? std::optional(disclosureSpring()) : std::nullopt);
    }
    header_->update();
    QWidget* container = transitionContainer_ ? transitionContainer_.data() : this;
    if (moves && !transition_) {
        transition_ = new TarrowSnapshotTransition(*frameClock_, container);
    }
    if (!expanded) {
        QWidget* leaving = std::exchange(body_, nullptr);
        content_ = nullptr;
        if (moves) {
            transition_->remove(leaving, TarrowSnapshotTransition::Look{0, QPointF(0, -leaving->height())},
                                disclosureSpring());
        }
        leaving->hide();
        delete leaving;
        return;
    }
    const TarrowChromeMetrics metrics = environment().metrics;
    // In the column before its rows are built, so that they join the window's tree in one move.
    body_ = new QWidget(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
    auto* row = new QHBoxLayout(body_);
    // The connector is two points wide with the line in its middle, under the chevron's centre.
    const double lineCentre = metrics.settingsDisclosureGutter / 2;
    const int leading = static_cast<int>(std::floor(lineCentre - 1));
    row->setContentsMargins(leading, 0, 0, 0);
    row->setSpacing(std::max(0, disclosurePoints(metrics.settingsGroupSpacing - 1)));
    row->addWidget(new Connector(body_));
    content_ = build_ ? build_() : new QWidget;
    row->addWidget(content_, 1);
    // A body built after the rest of the column joins the tab chain right after its header.
    QWidget* previous = header_;
    for (QWidget* widget : body_->findChildren<QWidget*>()) {
        // Popups (a combo box's list) are windows of their own, outside the chain.
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->isWindow() && widget->window() == window()) {
            QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
    body_->show();
    if (moves) {
        layout()->activate();
        transition_->insert(body_, TarrowSnapshotTransition::Look{0, QPointF(0, -body_->sizeHint().height())},
                            disclosureSpring());
    }
}
