/*
 * Paints the icon, title and subtitle itself and leaves the shortcut to a child button. layout()
 * is the single source of geometry: the reported heights, the button's placement and the painting
 * all use it. The subtitle is worked out on demand from the button's state and the app state's
 * failures, so the row's height depends on both. A change in the recorder's state comes back
 * through refresh(), which updates the accessible texts, the geometry and the picture.
 */
#include "TarrowKit/App/Views/Settings/SettingsShortcutRow.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Theme/TarrowSystemColors.h"
#include "TarrowKit/App/Views/Settings/ShortcutRowRecorderStyle.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorder.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SettingsShortcutRow::SettingsShortcutRow(AppState& appState, QWidget* parent, TarrowKeyDownMonitoring& monitoring)
    : TarrowEnvironmentView(parent), appState_(appState),
      button_(new TarrowShortcutRecorder(appState, std::make_unique<ShortcutRowRecorderStyle>(), this, monitoring))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The direct refresh() below sets the accessible texts and the button's place without waiting
    // for a first change.
    button_->setOnChange([this](const TarrowShortcutRecorderState&) { refresh(); });
    refresh();
}

SettingsShortcutRow::~SettingsShortcutRow() = default;

TarrowHotkeyRecorder& SettingsShortcutRow::recorder()
{
    return button_->recorder();
}

SettingsShortcutRowModel::Subtitle SettingsShortcutRow::subtitle() const
{
    const TarrowShortcutRecorderState& state = button_->state();
    return SettingsShortcutRowModel::subtitle(state.feedbackMessage, appState_.hotkeyRegistrationFailures(),
                                              state.isRecording);
}

void SettingsShortcutRow::refresh()
{
    // The row is one element for a screen reader, named as its button.
    setAccessibleName(button_->accessibleName());
    setAccessibleDescription(button_->accessibleDescription());
    // A new state can change the number of subtitle lines, and with it the height. The button's
    // width can change while the row's does not, and then no resize event comes, so the button is
    // placed here as well as in resizeEvent().
    updateGeometry();
    button_->setGeometry(layout(width()).button.toAlignedRect());
    update();
}

// The tallest of the text block, the button and the icon sets the content height, and all three
// are centred on one middle line. With a padding of 10 and a content height of 40, the middle is
// at 30, the row is 60 high and a 24 high button starts at 18.
SettingsShortcutRow::Layout SettingsShortcutRow::layout(double width) const
{
    const TarrowEnvironmentValues values = environment();
    const TarrowChromeMetrics& metrics = values.metrics;
    const QFontMetricsF titleMetrics(values.typography.settingsRowTitle.font(values.fontDesign));
    const QFontMetricsF hintMetrics(values.typography.settingsHint.font(values.fontDesign));
    const QSize button = button_->sizeHint();
    // With an icon column of 20, a group spacing of 10 and an 80 wide button, a 360 wide row has
    // its text at 30 and leaves 360 - 30 - 10 - 8 - 80 = 232 for it.
    const double textLeft = metrics.settingsIconWidth + metrics.settingsGroupSpacing;
    // The text, at least 8 points of space, and the button.
    const double textWidth = std::max(1.0, width - textLeft - metrics.settingsGroupSpacing - 8 - button.width());
    // The huge height lets the text wrap freely, and only the resulting height is used. Font,
    // width and word wrap must match those in paintEvent(), or the painted lines would not fit the
    // measured space.
    const double subtitleHeight =
        hintMetrics
            .boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, QString::fromStdString(subtitle().text))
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
    // A row narrower than 360 is measured as if it were 360 wide, so a small or unset width does
    // not produce a tall hint from a subtitle wrapped into many lines. The height for a real,
    // narrower width comes from heightForWidth().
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
    // toAlignedRect() grows outwards to whole coordinates, so the button is not cut: a top of 18.5
    // and a height of 24 become 18 and 25.
    button_->setGeometry(layout(width()).button.toAlignedRect());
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
    // The opacity scales the theme colour's own alpha instead of replacing it: 0.8 at an opacity
    // of 0.5 gives 0.4.
    title.setAlphaF(title.alphaF() * static_cast<float>(metrics.settingsTitleEmphasisOpacity));
    painter.setPen(title);
    painter.setFont(values.typography.settingsRowTitle.font(values.fontDesign));
    painter.drawText(placed.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(SettingsShortcutRowModel::title(values.branding.hostName)));
    const SettingsShortcutRowModel::Subtitle subtitle = this->subtitle();
    painter.setPen(subtitle.isWarning ? TarrowSystemColors::orange.resolved(values.colorScheme)
                                      : values.theme.tertiaryLabel);
    painter.setFont(values.typography.settingsHint.font(values.fontDesign));
    painter.drawText(placed.subtitle, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QString::fromStdString(subtitle.text));
}
