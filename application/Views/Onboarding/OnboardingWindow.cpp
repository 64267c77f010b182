/*
 * Builds a frameless top-level window that carries one replaceable content widget and gives it
 * rounded corners in one of two ways. The translucent flag, set in the constructor, drives both:
 * painting clears to transparency when it is set, and a mask cuts the window when it is not. The
 * window draws its own canvas only while it is empty. Closing hides the window and runs the
 * callback given at construction.
 */
#include "Views/Onboarding/OnboardingWindow.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Onboarding/Style/OnboardingPalette.h"
#include "Views/Onboarding/Style/OnboardingTheme.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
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
    // Closing this window does not count when Qt decides whether the last window has gone and the
    // application should quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setFixedSize(fixedWindowSize);

    // The setup's own dark look, whatever the desktop's: it reaches every control inside and
    // the lists, menus, tooltips and boxes the window opens.
    TarrowWindowTheme::apply(this, onboardingTheme());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    updateShape();
}

OnboardingWindow::~OnboardingWindow() = default;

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
        // The parent link must go, or the window would still delete a widget that the returned
        // pointer now owns.
        content_->setParent(nullptr);
    }
    return std::unique_ptr<QWidget>(std::exchange(content_, nullptr));
}

void OnboardingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (translucent_) {
        // Source mode replaces the pixels; blending a transparent colour over them would change
        // nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Content draws its own background (the setup's backdrop, a little see-through under a
    // compositor): the canvas stands only behind a window without content.
    if (content_) {
        return;
    }
    // The half-pixel inset centres the one-pixel border on whole pixels: at 800 wide the outline
    // runs from 0.5 to 799.5, so the pen is not clipped.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(roundedShape(outline), OnboardingPalette::canvas);
    painter.setPen(QPen(OnboardingPalette::border, 1));
    painter.drawPath(roundedShape(outline));
}

void OnboardingWindow::mousePressEvent(QMouseEvent* event)
{
    // Where the platform refuses the system move, the press takes the default path.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    // The callback runs while the window is still visible; Qt hides it after this handler returns.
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
