/*
 * Sends drag, mouse, wheel and hover events to a window with a TarrowDragInterceptor as its event
 * filter, and to a real panel with a hosted widget. A recording destination notes the calls it
 * gets, and the window notes the events that pass the filter, so each test can tell who handled an
 * event. Drag events must stop at the filter and, when they carry files, reach the destination;
 * pointer events must go through to the window and its widgets. The last test follows the panel's
 * content opacity in a grabbed picture.
 */
#include "TarrowSurface/TarrowDragInterceptor.h"
#include "TarrowSurface/TarrowPanel.h"

#include "RecordingDragDestination.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHoverEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

enum class DragStep { enter, move, leave, drop };

std::unique_ptr<QMimeData> filesMimeData()
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl("file:///tmp/a.txt"), QUrl("file:///tmp/b.pdf")});
    return data;
}

// Text and a web link: nothing the panel takes.
std::unique_ptr<QMimeData> textMimeData()
{
    auto data = std::make_unique<QMimeData>();
    data->setText("no files here");
    // The data does have a URL, so finding one is not enough: the panel has to tell files from web
    // links.
    data->setUrls({QUrl("https://example.com/page")});
    return data;
}

// What became of one drag event: whether it was accepted, and with which action.
struct DragOutcome {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Sends one drag event to `target` and reports what the receivers made of it. Each event
// starts out with the acceptance opposite to `expectedAccepted`, so a handler that leaves
// the event alone shows.
DragOutcome sendDrag(QObject& target, DragStep step, const QMimeData* data, bool expectedAccepted = false)
{
    const QPoint position(20, 10);
    // Three actions are on offer, so the action read back afterwards reflects the answer to the
    // drag and not the lack of a choice.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Enter and move events derive from QDropEvent, so one pointer serves all three. A leave event
    // does not, and has neither acceptance nor action to report, so it is sent on its own and
    // yields the default outcome.
    std::unique_ptr<QDropEvent> event;
    switch (step) {
    case DragStep::enter:
        event = std::make_unique<QDragEnterEvent>(position, actions, data, Qt::LeftButton, Qt::NoModifier);
        break;
    case DragStep::move:
        event = std::make_unique<QDragMoveEvent>(position, actions, data, Qt::LeftButton, Qt::NoModifier);
        break;
    case DragStep::drop:
        event = std::make_unique<QDropEvent>(QPointF(position), actions, data, Qt::LeftButton, Qt::NoModifier);
        break;
    case DragStep::leave: {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&target, &leave);
        return {};
    }
    }
    // Where acceptance is expected the event starts out refused, and the other way round.
    event->setAccepted(!expectedAccepted);
    QCoreApplication::sendEvent(&target, event.get());
    return DragOutcome{event->isAccepted(), event->dropAction()};
}

// A window that counts the events that get past the filter.
class DragRecordingWindow : public QWindow {
public:
    std::vector<QEvent::Type> received;

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::HoverMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop: received.push_back(event->type()); break;
        default: break;
        }
        // The event is handled as usual after being noted, so recording does not alter the
        // window's behaviour.
        return QWindow::event(event);
    }
};

// One drag event, the answers the destination is told to give, and what must come of it.
// enteredAnswer is an action because entering and moving choose one; dropAnswer just says whether
// the drop was taken.
struct DragCase {
    std::string name;
    DragStep step;
    bool carriesFiles;
    bool hasDestination;
    Qt::DropAction enteredAnswer;
    bool dropAnswer;
    std::vector<std::string> expectedCalls;
    DragOutcome expected;
};

// The destination's record of a call: its name followed by the URLs in the order in which the data
// lists them.
const std::string enteredFiles = "entered file:///tmp/a.txt file:///tmp/b.pdf";
const std::string droppedFiles = "drop file:///tmp/a.txt file:///tmp/b.pdf";

// Moves expect the same call as entries. A drop is followed by an exit whether it was taken,
// declined or without files, so the destination always learns that the drag is over. Without a
// destination, entries and drops are refused and nothing is called.
std::vector<DragCase> dragCases()
{
    return {
        {"EntryAsksTheDestination",
         DragStep::enter,
         true,
         true,
         Qt::CopyAction,
         true,
         {enteredFiles},
         {true, Qt::CopyAction}},
        {"EveryMoveAsksAgain",
         DragStep::move,
         true,
         true,
         Qt::CopyAction,
         true,
         {enteredFiles},
         {true, Qt::CopyAction}},
        {"DestinationRefusingTheEntry",
         DragStep::enter,
         true,
         true,
         Qt::IgnoreAction,
         true,
         {enteredFiles},
         {false, Qt::IgnoreAction}},
        {"EntryWithoutFilesNeverReachesTheDestination",
         DragStep::enter,
         false,
         true,
         Qt::CopyAction,
         true,
         {},
         {false, Qt::IgnoreAction}},
        {"MoveWithoutFilesNeverReachesTheDestination",
         DragStep::move,
         false,
         true,
         Qt::CopyAction,
         true,
         {},
         {false, Qt::IgnoreAction}},
        {"TakenDropThenExit",
         DragStep::drop,
         true,
         true,
         Qt::CopyAction,
         true,
         {droppedFiles, "exited"},
         {true, Qt::CopyAction}},
        {"DeclinedDropThenExit",
         DragStep::drop,
         true,
         true,
         Qt::CopyAction,
         false,
         {droppedFiles, "exited"},
         {false, Qt::IgnoreAction}},
        {"DropWithoutFilesOnlyExits",
         DragStep::drop,
         false,
         true,
         Qt::CopyAction,
         true,
         {"exited"},
         {false, Qt::IgnoreAction}},
        {"LeavingExits", DragStep::leave, true, true, Qt::CopyAction, true, {"exited"}, {}},
        {"NoDestinationRefusesTheEntry",
         DragStep::enter,
         true,
         false,
         Qt::CopyAction,
         true,
         {},
         {false, Qt::IgnoreAction}},
        {"NoDestinationRefusesTheDrop",
         DragStep::drop,
         true,
         false,
         Qt::CopyAction,
         true,
         {},
         {false, Qt::IgnoreAction}},
        {"NoDestinationIgnoresLeaving", DragStep::leave, true, false, Qt::CopyAction, true, {}, {}},
    };
}

class DragInterceptorCaseTest : public testing::TestWithParam<DragCase> {};

TEST_P(DragInterceptorCaseTest, ForwardsToTheDestination)
{
    const DragCase& drag = GetParam();
    RecordingDragDestination destination;
    destination.enteredAnswer = drag.enteredAnswer;
    destination.dropAnswer = drag.dropAnswer;
    DragRecordingWindow window;
    // A null destination is a valid setting: the filter still has to refuse the drag by itself.
    TarrowDragInterceptor interceptor(drag.hasDestination ? &destination : nullptr);
    window.installEventFilter(&interceptor);
    const auto data = drag.carriesFiles ? filesMimeData() : textMimeData();

    const DragOutcome outcome = sendDrag(window, drag.step, data.get(), drag.expected.accepted);

    EXPECT_EQ(destination.calls, drag.expectedCalls);
    // sendDrag reports nothing for a leave event, so the recorded calls are all there is to check.
    if (drag.step != DragStep::leave) {
        EXPECT_EQ(outcome.accepted, drag.expected.accepted);
        EXPECT_EQ(outcome.action, drag.expected.action);
    }
    // This holds for refused drags as well: the filter consumes them instead of passing them on to
    // the window.
    EXPECT_TRUE(window.received.empty()) << "a drag event got past the filter";
}

// The case names become part of the test names, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Drags, DragInterceptorCaseTest, testing::ValuesIn(dragCases()),
                         [](const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST(DragInterceptorTest, PointerEventsPassThroughUntouched)
{
    RecordingDragDestination destination;
    DragRecordingWindow window;
    // A destination is present, so an event wrongly taken for a drag would show up as a call as
    // well as be missing from the window's list.
    TarrowDragInterceptor interceptor(&destination);
    window.installEventFilter(&interceptor);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 5), QPointF(6, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(6, 5), QPointF(6, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(0, 3), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QHoverEvent hover(QEvent::HoverMove, QPointF(7, 7), QPointF(7, 7), QPointF(6, 6));
    for (QEvent* event : std::vector<QEvent*>{&press, &move, &release, &wheel, &hover}) {
        QCoreApplication::sendEvent(&window, event);
    }

    // Comparing the whole list checks the order too, and that no event arrived twice.
    EXPECT_EQ(window.received,
              (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease,
                                         QEvent::Wheel, QEvent::HoverMove}));
    EXPECT_TRUE(destination.calls.empty());
}

// A hosted widget that takes drops and clicks itself.
class HostedWidget : public QWidget {
public:
    HostedWidget() { setAcceptDrops(true); }
    int dragEvents = 0;
    int presses = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Accepts whatever it is offered, so a drag that got as far as this widget would be
        // counted and not quietly refused.
        ++dragEvents;
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        ++dragEvents;
        event->acceptProposedAction();
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class DragPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        hosted->setMinimumSize(200, 100);
        // An opaque red background fills the widget, so its alpha in a picture of the panel is the
        // opacity of the content.
        hosted->setAutoFillBackground(true);
        QPalette red = hosted->palette();
        red.setColor(QPalette::Window, Qt::red);
        hosted->setPalette(red);
        // Adding the widget to the layout gives it a parent inside the panel, which from then on
        // owns and deletes it.
        panel.contentHost()->layout()->addWidget(hosted);
        panel.setGeometry(0, 0, 400, 300);
        // Showing the panel creates its native window. The tests need it, as windowHandle()
        // returns null before that.
        panel.show();
    }

    // The alpha of the hosted widget's colour in a picture of the whole panel.
    int hostedAlpha()
    {
        const QImage picture = panel.grab().toImage();
        return qAlpha(picture.pixel(hosted->mapTo(&panel, QPoint(5, 5))));
    }

    // Declared before the panel, which receives its address, so that it is destroyed after the
    // panel.
    RecordingDragDestination destination;
    TarrowPanel panel{&destination};
    HostedWidget* hosted = new HostedWidget;
};

TEST_F(DragPanelTest, FileDragsReachTheDestinationBeforeHostedWidgetsThatTakeDrops)
{
    const auto data = filesMimeData();
    const QPoint overHosted = hosted->mapTo(&panel, QPoint(10, 10));
    // The events go to the native window, where they enter the application, and not to the widget,
    // which would bypass anything that sits in front of it.
    QWindow& window = *panel.windowHandle();

    QDragEnterEvent enter(overHosted, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(overHosted), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);

    // The enter event leads to one call and the drop to two, since the exit follows the drop
    // without a leave event.
    EXPECT_EQ(destination.calls, (std::vector<std::string>{enteredFiles, droppedFiles, "exited"}));
    EXPECT_EQ(hosted->dragEvents, 0);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(panel.objectName(), "opentarrow.panel");
}

TEST_F(DragPanelTest, ClicksReachTheHostedWidgets)
{
    const QPointF overHosted(hosted->mapTo(&panel, QPoint(10, 10)));
    // The position lies over the hosted widget but is given in window coordinates; Qt finds the
    // widget under it and delivers the press there.
    QMouseEvent press(QEvent::MouseButtonPress, overHosted, overHosted, panel.mapToGlobal(overHosted), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.windowHandle(), &press);

    EXPECT_EQ(hosted->presses, 1);
    EXPECT_TRUE(destination.calls.empty());
}

TEST_F(DragPanelTest, ContentOpacityFadesEverythingAndCostsNothingWhenOpaque)
{
    EXPECT_EQ(hostedAlpha(), 255);

    panel.setContentOpacity(0.5);
    // Half of 255 is 127.5, and the tolerance of 2 leaves room for rounding in the blending.
    EXPECT_NEAR(hostedAlpha(), 128, 2);
    panel.setContentOpacity(0);
    // Zero alpha also shows that the panel paints no background of its own behind the content.
    EXPECT_EQ(hostedAlpha(), 0);

    panel.setContentOpacity(1);
    // Going back to 1 must restore full alpha, leaving no trace of the earlier fade.
    EXPECT_EQ(hostedAlpha(), 255);
    EXPECT_EQ(panel.findChild<QGraphicsOpacityEffect*>(), nullptr);
}

} // namespace
