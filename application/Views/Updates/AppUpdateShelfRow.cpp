#include "Views/Updates/AppUpdateShelfRow.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvanePanelTypography.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Updates/AppUpdatePrompt.h"
#include "Views/Updates/UpdateDismissButton.h"
#include "Views/Updates/UpdatePrimaryButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double shelfTileRadius = 9;
constexpr double shelfTileTint = 0.12;
constexpr double shelfLineSpacing = 1;
constexpr double shelfSpacerMinimum = 10;
const QString shelfSubtitle = QStringLiteral("Update available");

QFont shelfTitleFont()
{
    return OrvanePanelTypography::updateShelfTitle.font();
}

QFont shelfSubtitleFont()
{
    return OrvanePanelTypography::updateShelfDetail.font();
}

} // namespace

AppUpdateShelfRow::AppUpdateShelfRow(std::function<void()> onUpdate, std::function<void()> onDismiss,
                                     TarrowFrameClock& frameClock, QWidget* parent)
    : TarrowEnvironmentView(parent),
      updateButton_(new UpdatePrimaryButton(QStringLiteral("Update"), std::move(onUpdate), frameClock, this)),
      dismissButton_(new UpdateDismissButton(std::move(onDismiss), frameClock, this))
{
    OrvaneSymbolPaths::registerAll();
    OrvaneAccessibleView::installFactory();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setVersion(std::nullopt);
}

void AppUpdateShelfRow::setVersion(const std::optional<std::string>& version)
{
    const bool roomChanges = version_.has_value() != version.has_value();
    version_ = version;
    updateButton_->setVisible(version_.has_value());
    dismissButton_->setVisible(version_.has_value());
    placeButtons();
    if (roomChanges) {
        updateGeometry();
    }
    OrvaneAccessibleView::notifyNameChanged(this);
    update();
}

QSize AppUpdateShelfRow::sizeHint() const
{
    return {0, version_ ? static_cast<int>(height) : 0};
}

QString AppUpdateShelfRow::accessibleName() const
{
    return version_ ? QString::fromStdString(AppUpdatePrompt::shelfTitle(*version_)) + ", " + shelfSubtitle : QString();
}

void AppUpdateShelfRow::resizeEvent(QResizeEvent*)
{
    placeButtons();
}

void AppUpdateShelfRow::placeButtons()
{
    // Measuring the button's title loads its font, which Qt then keeps: a panel that offers no
    // update never needs it (the row is laid out on every expansion).
    if (!version_) {
        return;
    }
    const double middle = height / 2;
    const QSize dismissSize = dismissButton_->sizeHint();
    const double dismissLeft = width() - dismissSize.width();
    dismissButton_->setGeometry(
        QRectF(dismissLeft, middle - dismissSize.height() / 2.0, dismissSize.width(), dismissSize.height())
            .toAlignedRect());
    const QSize updateSize = updateButton_->sizeHint();
    const double updateLeft = dismissLeft - spacing - updateSize.width();
    updateButton_->setGeometry(
        QRectF(updateLeft, middle - updateSize.height() / 2.0, updateSize.width(), updateSize.height())
            .toAlignedRect());
}

QRectF AppUpdateShelfRow::textRect() const
{
    const double left = tileSide + spacing;
    // The spacer between the texts and the button keeps at least its minimum, with the row's
    // spacing on both of its sides.
    const double right = updateButton_->geometry().left() - spacing - shelfSpacerMinimum - spacing;
    return {left, 0, std::max(0.0, right - left), height};
}

QString AppUpdateShelfRow::drawnTitle() const
{
    if (!version_) {
        return {};
    }
    return QFontMetricsF(shelfTitleFont())
        .elidedText(QString::fromStdString(AppUpdatePrompt::shelfTitle(*version_)), Qt::ElideRight, textRect().width());
}

void AppUpdateShelfRow::paintEvent(QPaintEvent*)
{
    if (!version_) {
        return;
    }
    const TarrowEnvironmentValues values = environment();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(0, (height - tileSide) / 2, tileSide, tileSide);
    painter.fillPath(tarrowRoundedRect(tile, shelfTileRadius), withOpacity(values.theme.accent, shelfTileTint));
    TarrowSymbolImage::paint(painter, "arrow.down.app.fill", tile.center(), OrvanePanelTypography::updateShelfGlyph,
                             values.theme.accent);

    const QFontMetricsF titleMetrics(shelfTitleFont());
    const QFontMetricsF subtitleMetrics(shelfSubtitleFont());
    const QRectF text = textRect();
    const double block = titleMetrics.height() + shelfLineSpacing + subtitleMetrics.height();
    const double top = (height - block) / 2;
    painter.setFont(shelfTitleFont());
    painter.setPen(values.theme.primaryLabel);
    painter.drawText(QRectF(text.left(), top, text.width(), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, drawnTitle());
    painter.setFont(shelfSubtitleFont());
    painter.setPen(values.theme.secondaryLabel);
    painter.drawText(
        QRectF(text.left(), top + titleMetrics.height() + shelfLineSpacing, text.width(), subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        subtitleMetrics.elidedText(shelfSubtitle, Qt::ElideRight, text.width()));
}
