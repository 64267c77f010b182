#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"
#include "Support/Published.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* answeredProperty = "tarrowConfirmationAnswered";
// The margins of the application's windows, and the widest a line of the box's text runs
// before it wraps.
constexpr int windowMargin = 20;
constexpr int textSpacing = 12;
constexpr int widestTextLine = 360;

// The box's text and buttons keep the window's margins on every side, the text starts where
// the buttons do, and a short message reads on one line instead of wrapping to the buttons'
// width.
void giveWindowMargins(QMessageBox* box)
{
    QLayout* layout = box->layout();
    layout->setContentsMargins(windowMargin, windowMargin, windowMargin, windowMargin);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(textSpacing);
    }
    // The indent the box keeps before its text for an icon it does not show.
    for (int index = 0; index < layout->count(); ++index) {
        if (QSpacerItem* spacer = layout->itemAt(index)->spacerItem()) {
            spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
    }
    box->ensurePolished();
    for (QLabel* label : box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        label->ensurePolished();
        if (!label->text().isEmpty()) {
            const bool wraps = label->wordWrap();
            label->setWordWrap(false);
            const int oneLine = label->sizeHint().width();
            label->setWordWrap(wraps);
            label->setMinimumWidth(std::min(oneLine, widestTextLine));
        }
    }
    layout->invalidate();
}

QMessageBox* makeBox(QWidget* owner, const TarrowConfirmationDialog::Content& content,
                     TarrowConfirmationDialog::Answer answer, bool overPanel)
{
    // Over the panel the box is a window of its own: a child of a panel view would vanish with
    // the view without answering.
    auto* box = new QMessageBox(overPanel ? nullptr : owner->window());
    if (overPanel) {
        TarrowWindowTheme::follow(box, owner);
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(content.title);
    box->setInformativeText(content.message);
    box->setTextFormat(Qt::PlainText);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm = box->addButton(content.confirmTitle,
                                          content.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    giveWindowMargins(box);

    QObject::connect(box, &QDialog::finished, box, [box, confirm, answer](int) {
        if (box->property(answeredProperty).toBool()) {
            return;
        }
        box->setProperty(answeredProperty, true);
        if (answer) {
            answer(box->clickedButton() == confirm);
        }
    });
    QObject::connect(owner, &QObject::destroyed, box, [box] { box->reject(); });
    return box;
}

// Above the panel's window: without a transient parent the window manager may stack it below.
void placeOverPanel(QMessageBox* box, QWidget* owner)
{
    box->winId();
    if (QWindow* panelWindow = owner->window()->windowHandle()) {
        box->windowHandle()->setTransientParent(panelWindow);
    }
}

// Opens the box on the next turn unless it was answered first (its owner gone).
void openNextTurn(QMessageBox* box)
{
    QMetaObject::invokeMethod(
        box,
        [box] {
            if (box->property(answeredProperty).toBool()) {
                return;
            }
            box->open();
            box->raise();
            box->activateWindow();
        },
        Qt::QueuedConnection);
}

} // namespace

QMessageBox* TarrowConfirmationDialog::openOverPanel(QWidget* owner, const Content& content, Answer answer)
{
    QMessageBox* box = makeBox(owner, content, std::move(answer), true);
    placeOverPanel(box, owner);
    openNextTurn(box);
    return box;
}

QMessageBox* TarrowConfirmationDialog::open(QWidget* owner, const Content& content, Answer answer, Clock* panelClock)
{
    const bool overPanel = panelClock != nullptr;
    QMessageBox* box = makeBox(owner, content, std::move(answer), overPanel);
    if (!overPanel) {
        box->open();
        return box;
    }
    placeOverPanel(box, owner);
    TarrowKeepsExpanded::whileOpen(box, owner, *panelClock);
    // A modal box tells the panel at once that the pointer left it, while a hold reaches the
    // panel only on the next turn: the panel is held from now on, and the box opens a turn later
    // (unless it was answered first, its owner gone).
    auto holding = std::make_shared<Published<bool>>(true);
    TarrowKeepsExpanded::whileTrue(owner, *holding, *panelClock);
    QObject::connect(box, &QDialog::finished, box, [holding](int) { *holding = false; });
    QObject::connect(box, &QObject::destroyed, owner, [holding] { *holding = false; });
    openNextTurn(box);
    return box;
}
