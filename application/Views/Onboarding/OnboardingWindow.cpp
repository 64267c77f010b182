#include "Views/Onboarding/OnboardingWindow.h"

#include "TarrowKit/TarrowPainting.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

const QColor canvas(7, 20, 27);
const QColor border(25, 56, 66);
const QColor primaryText(232, 243, 245);
const QColor secondaryText(159, 186, 192);
const QColor accent(81, 172, 248);

QPainterPath roundedShape(const QRectF& rect)
{
    return tarrowRoundedRect(rect, OnboardingWindow::cornerRadius);
}

} // namespace

OnboardingWindow::OnboardingWindow(bool translucent, std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), onClose_(std::move(onClose)), translucent_(translucent)
{
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setFixedSize(fixedWindowSize);

    QPalette palette;
    palette.setColor(QPalette::Window, canvas);
    palette.setColor(QPalette::Base, canvas);
    palette.setColor(QPalette::WindowText, primaryText);
    palette.setColor(QPalette::Text, primaryText);
    palette.setColor(QPalette::ButtonText, primaryText);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::Highlight, accent);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    updateShape();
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
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(roundedShape(outline), canvas);
    painter.setPen(QPen(border, 1));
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
