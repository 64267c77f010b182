#include "Views/Onboarding/OnboardingWindow.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/OnboardingPalette.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

QPainterPath roundedShape(const QRectF& rect)
{
    return tarrowRoundedRect(rect, OnboardingWindow::cornerRadius);
}

} // namespace

OnboardingWindow::OnboardingWindow(bool translucent, std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), onClose_(std::move(onClose)), translucent_(translucent)
{
    OrvaneAccessibleView::installFactory();
    setWindowTitle(QStringLiteral("Orvane Setup"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setFixedSize(fixedWindowSize);

    // The setup's own dark look, whatever the desktop's: it reaches every control inside,
    // the language menu's list and the AI step's fields included.
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::Base, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::AlternateBase, OnboardingPalette::raised);
        palette.setColor(group, QPalette::Button, OnboardingPalette::raised);
        palette.setColor(group, QPalette::WindowText, OnboardingPalette::primary);
        palette.setColor(group, QPalette::Text, OnboardingPalette::primary);
        palette.setColor(group, QPalette::ButtonText, OnboardingPalette::primary);
        palette.setColor(group, QPalette::PlaceholderText, OnboardingPalette::secondary);
        palette.setColor(group, QPalette::Highlight, OnboardingPalette::accent);
        palette.setColor(group, QPalette::HighlightedText, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::ToolTipBase, OnboardingPalette::raised);
        palette.setColor(group, QPalette::ToolTipText, OnboardingPalette::primary);
        palette.setColor(group, QPalette::Light, OnboardingPalette::border);
        palette.setColor(group, QPalette::Midlight, OnboardingPalette::border);
        palette.setColor(group, QPalette::Mid, OnboardingPalette::border);
        palette.setColor(group, QPalette::Dark, OnboardingPalette::canvas);
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, OnboardingPalette::tertiary);
    }
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    updateShape();
}

OnboardingWindow::~OnboardingWindow()
{
    restoreDesktopToolTips();
}

void OnboardingWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        followActivationWithToolTips();
    }
    QWidget::changeEvent(event);
}

void OnboardingWindow::hideEvent(QHideEvent* event)
{
    restoreDesktopToolTips();
    QWidget::hideEvent(event);
}

void OnboardingWindow::followActivationWithToolTips()
{
    if (!isActiveWindow()) {
        restoreDesktopToolTips();
        return;
    }
    if (!desktopToolTipPalette_) {
        desktopToolTipPalette_ = QToolTip::palette();
    }
    QPalette dark = *desktopToolTipPalette_;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::ToolTipBase, palette().color(group, QPalette::ToolTipBase));
        dark.setColor(group, QPalette::ToolTipText, palette().color(group, QPalette::ToolTipText));
        dark.setColor(group, QPalette::Window, palette().color(group, QPalette::ToolTipBase));
        dark.setColor(group, QPalette::WindowText, palette().color(group, QPalette::ToolTipText));
    }
    QToolTip::setPalette(dark);
}

void OnboardingWindow::restoreDesktopToolTips()
{
    if (auto desktop = std::exchange(desktopToolTipPalette_, std::nullopt)) {
        QToolTip::setPalette(*desktop);
    }
}

void OnboardingWindow::setContent(std::unique_ptr<QWidget> content)
{
    delete content_;
    content_ = content.release();
    if (content_) {
        layout()->addWidget(content_);
    }
}

std::unique_ptr<QWidget> OnboardingWindow::takeContent()
{
    if (content_) {
        layout()->removeWidget(content_);
        content_->setParent(nullptr);
    }
    return std::unique_ptr<QWidget>(std::exchange(content_, nullptr));
}

void OnboardingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (translucent_) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Content draws its own background (the setup's backdrop, a little see-through under a
    // compositor): the canvas stands only behind a window without content.
    if (content_) {
        return;
    }
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(roundedShape(outline), OnboardingPalette::canvas);
    painter.setPen(QPen(OnboardingPalette::border, 1));
    painter.drawPath(roundedShape(outline));
}

void OnboardingWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (onClose_) {
        onClose_();
    }
}

void OnboardingWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void OnboardingWindow::updateShape()
{
    if (translucent_) {
        clearMask();
        return;
    }
    setMask(QRegion(roundedShape(QRectF(rect())).toFillPolygon().toPolygon()));
}
