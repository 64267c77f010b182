/*
 * Builds a panel over a white desktop window and drives it from state to state, pausing for fixed
 * times in nested event loops instead of waiting for a signal that it has settled. The constructor
 * picks the screens, fills the slots with the options' views or coloured blocks, and creates the
 * panel last, since it takes the clock, screens and window factory. After that, show() starts a
 * transition and lets it run, and screenshot() reads the panel's current pixels back from the X
 * server. The destructor removes the panel before the members it was built from.
 */
#include "PanelDemo.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A block of colour of a fixed size, standing for hosted content.
class Placeholder final : public QWidget {
public:
    Placeholder(QSize size, QColor color) : size_(size), color_(color) {}
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color_);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), 4, 4);
    }

private:
    QSize size_;
    QColor color_;
};

// The layout and both children end up owned by the returned widget, so deleting it frees them all.
std::unique_ptr<QWidget> expandedPlaceholder()
{
    auto widget = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = new QLabel("Summary");
    title->setStyleSheet("color: white; font-weight: bold;");
    layout->addWidget(title);
    layout->addWidget(new Placeholder(QSize(360, 80), QColor(60, 60, 66)));
    return widget;
}

} // namespace

// The real screens, each with a camera housing 200 points wide and 32 high at its top centre.
class PanelDemo::NotchedScreens final : public TarrowScreens {
public:
    // Keeps only a reference, so the wrapped screens must outlive this object; PanelDemo declares
    // qtScreens_ before screens_ for that reason.
    explicit NotchedScreens(TarrowScreens& screens) : screens_(screens) {}

    std::vector<TarrowScreen> screens() const override
    {
        auto screens = screens_.screens();
        for (auto& screen : screens) {
            screen = notched(screen);
        }
        return screens;
    }
    std::optional<TarrowScreen> mainScreen() const override
    {
        auto screen = screens_.mainScreen();
        return screen ? std::optional(notched(*screen)) : std::nullopt;
    }
    // The callback carries no geometry, so it passes through unchanged.
    Subscription observeParameterChanges(std::function<void()> onChange) override
    {
        return screens_.observeParameterChanges(std::move(onChange));
    }

private:
    static TarrowScreen notched(TarrowScreen screen)
    {
        // The housing is the gap between the two side areas: on a screen 1920 wide at x = 0, side
        // is 860, the left area covers 0 to 860 and the right one starts at 1060.
        const double side = (screen.frame.width() - 200) / 2.0;
        screen.auxiliaryTopLeftArea = QRectF(screen.frame.left(), screen.frame.top(), side, 32);
        screen.auxiliaryTopRightArea = QRectF(screen.frame.left() + side + 200, screen.frame.top(), side, 32);
        screen.topSafeAreaInset = 32;
        screen.visibleFrame = screen.frame.adjusted(0, 32, 0, 0);
        return screen;
    }

    TarrowScreens& screens_;
};

// The references rely on declaration order: bootTimeClock_ is built before clock_ may bind to it,
// and clock_ before frameClock_ uses it.
PanelDemo::PanelDemo(Options options) : clock_(options.clock ? *options.clock : bootTimeClock_), frameClock_(clock_)
{
    // Without a notch screens_ stays null and the real screens are used directly.
    screens_ = options.notch ? std::unique_ptr<TarrowScreens>(std::make_unique<NotchedScreens>(qtScreens_)) : nullptr;
    TarrowScreens& screens = screens_ ? *screens_ : static_cast<TarrowScreens&>(qtScreens_);

    desktop_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    desktop_->setStyleSheet("background: white;");
    desktop_->setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop_->show();

    Tarrow::Content content;
    // The factories run here, before tarrow_ exists, so they may use the frame clock they are
    // given but not tarrow().
    content.expanded = options.expanded ? options.expanded(frameClock_) : expandedPlaceholder();
    content.compactLeading = options.compactLeading
                                 ? options.compactLeading(frameClock_)
                                 : std::make_unique<Placeholder>(QSize(24, 16), QColor(255, 159, 10));
    content.compactTrailing = options.compactTrailing
                                  ? options.compactTrailing(frameClock_)
                                  : std::make_unique<Placeholder>(QSize(40, 16), QColor(48, 209, 88));
    if (options.accessory) {
        content.attachedAccessory = std::make_unique<Placeholder>(QSize(492, 60), QColor(60, 60, 66));
    }
    const TarrowAttachedAccessoryStyle accessoryStyle{6, 15, TarrowEdgeInsets{8, 8, 10, 10},
                                                      TarrowAttachedAccessoryMotion::standard()};
    tarrow_ =
        std::make_unique<Tarrow>(Tarrow::Environment{clock_, frameClock_, screens, windows_}, TarrowHoverBehavior{},
                                 TarrowStyle::standard(), std::nullopt, accessoryStyle, std::move(content));
    tarrow_->setPresentation(options.notch ? TarrowPresentation::notch : TarrowPresentation::floating);
    wait(300);
}

PanelDemo::~PanelDemo()
{
    // Queued events left by the panel's teardown get to run while the clocks, screens and window
    // factory still exist.
    tarrow_.reset();
    wait(50);
}

// Events and timers are handled meanwhile, so callbacks can run inside this call. It measures real
// time, even when the options supply another clock.
void PanelDemo::wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void PanelDemo::show(TarrowState state)
{
    if (state == TarrowState::hidden) {
        // Slow settle waits keep the collapsed chrome on screen long enough to be seen before
        // the window fades out; the springs are unchanged.
        auto configuration = tarrow_->transitionConfiguration();
        configuration.animationDuration = 2.0;
        // The longer duration is not put back, so it also applies to later transitions of this
        // panel.
        tarrow_->setTransitionConfiguration(configuration);
        tarrow_->hide();
        wait(900);
        return;
    }
    switch (state) {
    case TarrowState::expanded: tarrow_->expand(std::nullopt); break;
    case TarrowState::compact: tarrow_->compact(std::nullopt); break;
    case TarrowState::hidden: tarrow_->hide(); break;
    }
    // Settle waits, the accessory's reveal and the springs' tails.
    wait(1500);
}

QImage PanelDemo::screenshot(int height) const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot(screen->geometry().width(), height, QImage::Format_RGB32);
    // The desktop window is not grabbed; this fill supplies the white around the panel.
    shot.fill(Qt::white);
    // The panel's translucent window is read from the X server on its own: a grab of the
    // root window leaves windows of another depth undefined.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The panel's window is found by its object name; if none matches or it is not visible,
        // the image stays plain white.
        if (widget->objectName() == "opentarrow.panel" && widget->isVisible()) {
            const QImage panel = screen->grabWindow(widget->winId(), 0, 0, widget->width(), height).toImage();
            QPainter painter(&shot);
            painter.drawImage(widget->geometry().topLeft(), panel);
        }
    }
    return shot;
}
