#include "TarrowKit/App/Views/Settings/SettingsShortcutRow.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Settings/SettingsShortcutRowModel.h"
#include "TarrowKit/App/Theme/TarrowSystemColors.h"
#include "TarrowKit/App/Views/Settings/ShortcutKeySquircle.h"
#include "TarrowKit/App/Views/Shared/TarrowEnvironmentButton.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>

#include <cmath>

// The row's button: the key caps, or "Listening…" in an accent-outlined capsule while recording.
class ShortcutRecordButton final : public TarrowEnvironmentButton {
public:
    explicit ShortcutRecordButton(QWidget* parent) : TarrowEnvironmentButton(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        caps_ = new QWidget(this);
        capsLayout_ = new QHBoxLayout(caps_);
        capsLayout_->setContentsMargins(0, 0, 0, 0);
        caps_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void present(bool isRecording, const std::vector<std::string>& symbols)
    {
        isRecording_ = isRecording;
        if (symbols != symbols_) {
            symbols_ = symbols;
            while (QLayoutItem* item = capsLayout_->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const std::string& symbol : symbols_) {
                capsLayout_->addWidget(new ShortcutKeySquircle(symbol));
            }
        }
        // Each cap shows its outline's outer half beyond the cap; the caps still stand the
        // metrics' spacing apart.
        capsLayout_->setSpacing(
            static_cast<int>(std::lround(environment().metrics.shortcutKeyCapSpacing)) - 2 * ShortcutKeySquircle::bleed);
        caps_->setVisible(!isRecording_);
        caps_->adjustSize();
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        if (!isRecording_) {
            return caps_->sizeHint();
        }
        const TarrowEnvironmentValues values = environment();
        const QFontMetricsF metrics(values.typography.settingsFieldLabel.font(values.fontDesign));
        const double width = metrics.horizontalAdvance(QString::fromUtf8(SettingsShortcutRowModel::listeningLabel)) +
                             2 * values.metrics.settingsRecordingHorizontalPadding;
        const double height = std::max(values.metrics.settingsRecordingMinHeight, metrics.height());
        const int stroke = static_cast<int>(std::ceil(values.metrics.settingsRecordingStrokeWidth));
        return {static_cast<int>(std::ceil(width)) + stroke, static_cast<int>(std::ceil(height)) + stroke};
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QSize caps = caps_->sizeHint();
        caps_->setGeometry((width() - caps.width()) / 2, (height() - caps.height()) / 2, caps.width(), caps.height());
    }

    void paintEvent(QPaintEvent*) override
    {
        const TarrowEnvironmentValues values = environment();
        const TarrowChromeMetrics& metrics = values.metrics;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = metrics.settingsRecordingStrokeWidth / 2;
        const QRectF capsule = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const QPainterPath shape = tarrowRoundedRect(capsule, capsule.height() / 2);
        if (isRecording_) {
            QColor fill = values.theme.subtleFill;
            fill.setAlphaF(fill.alphaF() * static_cast<float>(metrics.settingsRecordingFillOpacity));
            painter.fillPath(shape, fill);
            QColor stroke = values.theme.accent;
            stroke.setAlphaF(stroke.alphaF() * static_cast<float>(metrics.settingsRecordingStrokeOpacity));
            painter.strokePath(shape, QPen(stroke, metrics.settingsRecordingStrokeWidth));
            QColor text = values.theme.primaryLabel;
            text.setAlphaF(text.alphaF() * static_cast<float>(metrics.settingsRecordingLabelOpacity));
            painter.setPen(text);
            painter.setFont(values.typography.settingsFieldLabel.font(values.fontDesign));
            painter.drawText(capsule, Qt::AlignCenter, QString::fromUtf8(SettingsShortcutRowModel::listeningLabel));
        }
        paintFocusOutline(painter,
                          tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, TarrowCornerStyle::circular));
    }

private:
    QWidget* caps_;
    QHBoxLayout* capsLayout_;
    bool isRecording_ = false;
    std::vector<std::string> symbols_;
};

SettingsShortcutRow::SettingsShortcutRow(AppState& appState, QWidget* parent, TarrowKeyDownMonitoring& monitoring)
    : TarrowEnvironmentView(parent), appState_(appState), recorder_(appState, monitoring),
      button_(new ShortcutRecordButton(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_->setAction([this] { recorder_.toggle(); });
    // Published fields are told before they hold their new values: refresh once they do.
    auto scheduleRefresh = [this] {
        if (!refreshPending_) {
            refreshPending_ = true;
            QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        }
    };
    subscriptions_.push_back(appState_.observeWillChange(scheduleRefresh));
    subscriptions_.push_back(recorder_.isRecording.observe([scheduleRefresh](bool) { scheduleRefresh(); }));
    subscriptions_.push_back(
        recorder_.feedbackMessage.observe([scheduleRefresh](const std::optional<std::string>&) { scheduleRefresh(); }));
    refresh();
}

SettingsShortcutRow::~SettingsShortcutRow()
{
    subscriptions_.clear();
}

QWidget* SettingsShortcutRow::recordButton() const
{
    return button_;
}

void SettingsShortcutRow::refresh()
{
    refreshPending_ = false;
    const TarrowEnvironmentValues values = environment();
    const std::vector<std::string> symbols = appState_.hotkey().displaySymbols();
    const QString label =
        QString::fromStdString(SettingsShortcutRowModel::accessibilityLabel(values.branding.hostName, symbols));
    const QString hint = QString::fromUtf8(SettingsShortcutRowModel::accessibilityHint);
    setAccessibleName(label);
    setAccessibleDescription(hint);
    button_->setAccessibleName(label);
    button_->setAccessibleDescription(hint);
    button_->present(recorder_.isRecording(), symbols);
    updateGeometry();
    button_->setGeometry(layout(width()).button.toAlignedRect());
    update();
}

SettingsShortcutRow::Layout SettingsShortcutRow::layout(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QFontMetricsF titleMetrics(values.typography.settingsRowTitle.font(values.fontDesign));
    const QFontMetricsF hintMetrics(values.typography.settingsHint.font(values.fontDesign));
    const QSize button = button_->sizeHint();
    const double textLeft = metrics.settingsIconWidth + metrics.settingsGroupSpacing;
    // The text, at least 8 points of space, and the button.
    const double textWidth = std::max(1.0, width - textLeft - metrics.settingsGroupSpacing - 8 - button.width());
    const SettingsShortcutRowModel::Subtitle subtitle = SettingsShortcutRowModel::subtitle(
        recorder_.feedbackMessage(), appState_.hotkeyRegistrationFailures(), recorder_.isRecording());
    const double subtitleHeight =
        hintMetrics
            .boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, QString::fromStdString(subtitle.text))
            .height();
    const double textHeight = titleMetrics.height() + metrics.settingsTextSpacing + subtitleHeight;
    const double iconSide = TarrowSymbolImage::glyphSize(values.typography.settingsEmphasis);
    const double content = std::max({textHeight, static_cast<double>(button.height()), iconSide});
    const double middle = metrics.settingsRowVerticalPadding + content / 2;

    Layout result;
    result.icon = QRectF((metrics.settingsIconWidth - iconSide) / 2, middle - iconSide / 2, iconSide, iconSide);
    result.title = QRectF(textLeft, middle - textHeight / 2, textWidth, titleMetrics.height());
    result.subtitle = QRectF(textLeft, result.title.bottom() + metrics.settingsTextSpacing, textWidth, subtitleHeight);
    result.button = QRectF(width - button.width(), middle - button.height() / 2.0, button.width(), button.height());
    result.height = content + 2 * metrics.settingsRowVerticalPadding;
    return result;
}

QSize SettingsShortcutRow::sizeHint() const
{
    const int width = std::max(this->width(), 360);
    return {width, heightForWidth(width)};
}

QSize SettingsShortcutRow::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(width(), 360))};
}

int SettingsShortcutRow::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layout(width).height));
}

void SettingsShortcutRow::resizeEvent(QResizeEvent*)
{
    button_->setGeometry(layout(width()).button.toAlignedRect());
}

void SettingsShortcutRow::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        recorder_.stop();
    }
    TarrowEnvironmentView::hideEvent(event);
}

void SettingsShortcutRow::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const Layout placed = layout(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TarrowSymbolImage::paint(painter, "keyboard", placed.icon.center(), values.typography.settingsEmphasis,
                             values.theme.headerInactiveIcon);
    QColor title = values.theme.primaryLabel;
    title.setAlphaF(title.alphaF() * static_cast<float>(metrics.settingsTitleEmphasisOpacity));
    painter.setPen(title);
    painter.setFont(values.typography.settingsRowTitle.font(values.fontDesign));
    painter.drawText(placed.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(SettingsShortcutRowModel::title(values.branding.hostName)));
    const SettingsShortcutRowModel::Subtitle subtitle = SettingsShortcutRowModel::subtitle(
        recorder_.feedbackMessage(), appState_.hotkeyRegistrationFailures(), recorder_.isRecording());
    painter.setPen(subtitle.isWarning ? TarrowSystemColors::orange.resolved(values.colorScheme)
                                      : values.theme.tertiaryLabel);
    painter.setFont(values.typography.settingsHint.font(values.fontDesign));
    painter.drawText(placed.subtitle, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromStdString(subtitle.text));
}
