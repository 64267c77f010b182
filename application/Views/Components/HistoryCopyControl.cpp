#include "Views/Components/HistoryCopyControl.h"

#include "Domain/OrvaneOutputTitle.h"
#include "Ports/PlainTextPasteboard.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneActionGlyphs.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OutputCopyButton.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

constexpr int copyControlSide = OutputCopyButton::side;

} // namespace

// The two-result form's button: the copy symbol (a check mark while copied), tinted under the
// pointer; a press opens the menu.
class HistoryCopyControl::MenuButton final : public TarrowEnvironmentButton {
public:
    explicit MenuButton(HistoryCopyControl& control) : TarrowEnvironmentButton(&control), control_(control)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(copyControlSide, copyControlSide);
        connect(this, &QAbstractButton::pressed, this, [this] { control_.openMenu(); });
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::ButtonMenu; }
    QString accessibleLabel() const override { return QStringLiteral("Copy summary or translation"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!control_.shownWithoutFocus_) {
            return;
        }
        const auto theme = environment().theme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isHovering()) {
            painter.fillPath(tarrowRoundedRect(QRectF(rect()), 9), theme.subtleFill);
        }
        paintFocusOutline(painter, tarrowRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 9), 1.5);
        const QRectF box(QPointF(copyControlSide / 2.0 - 7, copyControlSide / 2.0 - 7), QSizeF(14, 14));
        control_.symbol_.paint(painter, box, control_.copiedAction() ? theme.accent : theme.secondaryLabel,
                               TarrowSymbolImage::weightFor(QFont::DemiBold));
    }

private:
    HistoryCopyControl& control_;
};

HistoryCopyControl::HistoryCopyControl(const OrvaneViewContext& context, std::vector<OrvaneOutput> outputs,
                                       bool shownWithoutFocus, QWidget* parent)
    : QWidget(parent), context_(context), outputs_(std::move(outputs)), shownWithoutFocus_(shownWithoutFocus),
      feedback_(context.clock, [this](bool animated) { copiedChanged(animated); }),
      symbol_(context.frameClock, "doc.on.doc",
              [this] {
                  if (menuButton_ != nullptr) {
                      menuButton_->update();
                  }
              }),
      renders_(this, [this] { render(); })
{
    OrvaneSymbolPaths::registerAll();
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    renders_.renderNow();
}

HistoryCopyControl::~HistoryCopyControl() = default;

void HistoryCopyControl::setOutputs(std::vector<OrvaneOutput> outputs)
{
    outputs_ = std::move(outputs);
    renders_.schedule();
}

void HistoryCopyControl::setShownWithoutFocus(bool shown)
{
    shownWithoutFocus_ = shown;
    renders_.schedule();
}

TarrowEnvironmentButton* HistoryCopyControl::menuButton() const
{
    return menuButton_;
}

std::optional<OrvaneAction> HistoryCopyControl::copiedAction() const
{
    return feedback_.isCopied() ? lastCopied_ : std::nullopt;
}

QString HistoryCopyControl::helpText() const
{
    return copiedAction() ? QStringLiteral("Copied") : QStringLiteral("Copy result");
}

void HistoryCopyControl::copy(const OrvaneOutput& output)
{
    if (!context_.pasteboard.writePlainText(output.text)) {
        return;
    }
    lastCopied_ = output.action();
    feedback_.copySucceeded();
}

QSize HistoryCopyControl::sizeHint() const
{
    return outputs_.empty() ? QSize(0, 0) : QSize(copyControlSide, copyControlSide);
}

void HistoryCopyControl::render()
{
    const bool single = outputs_.size() == 1;
    if (single) {
        const OrvaneOutput& output = outputs_.front();
        const std::string contentName =
            QString(OrvaneOutputTitle::actionTitle(output.action())).toLower().toStdString();
        if (single_ == nullptr) {
            single_ = new OutputCopyButton(context_, output.text, contentName, shownWithoutFocus_, this);
            layout()->addWidget(single_);
            placeInTabOrder(single_);
        } else {
            single_->setText(output.text);
            single_->setContentName(contentName);
            single_->setShownWithoutFocus(shownWithoutFocus_);
        }
    } else if (single_ != nullptr) {
        delete std::exchange(single_, nullptr);
    }
    if (outputs_.size() >= 2) {
        // A render also follows the row's reveal, which changes as the menu opens: only new
        // results make new entries.
        if (menu_ == nullptr || outputs_ != menuOutputs_) {
            rebuildMenu();
        }
        if (menuButton_ == nullptr) {
            menuButton_ = new MenuButton(*this);
            layout()->addWidget(menuButton_);
            menuButton_->show();
            placeInTabOrder(menuButton_);
        }
    } else {
        if (menu_ != nullptr) {
            menu_->deleteLater();
            menu_ = nullptr;
            menuOutputs_.clear();
        }
        delete std::exchange(menuButton_, nullptr);
    }
    const bool menuForm = menu_ != nullptr;
    setFixedSize(outputs_.empty() ? QSize(0, 0) : QSize(copyControlSide, copyControlSide));
    setAttribute(Qt::WA_TransparentForMouseEvents, menuForm && !shownWithoutFocus_);
    if (menuButton_ != nullptr) {
        menuButton_->setAttribute(Qt::WA_TransparentForMouseEvents, !shownWithoutFocus_);
        menuButton_->setToolTip(helpText());
        menuButton_->update();
    }
}

void HistoryCopyControl::placeInTabOrder(QWidget* button)
{
    // A widget made now comes last in its window's Tab order: the button comes where the
    // control stands, after the focus stop before it.
    QWidget* before = previousInFocusChain();
    while (before != nullptr && before != this && before != button && before->focusPolicy() == Qt::NoFocus) {
        before = before->previousInFocusChain();
    }
    if (before != nullptr && before != this && before != button) {
        QWidget::setTabOrder(before, button);
    }
}

void HistoryCopyControl::rebuildMenu()
{
    if (menu_ == nullptr) {
        menu_ = new QMenu(this);
        TarrowKeepsExpanded::whileOpen(menu_, this, context_.clock);
        QObject::connect(menu_, &QMenu::aboutToShow, this, [this] {
            if (menuOpenHandler_) {
                menuOpenHandler_(true);
            }
        });
        QObject::connect(menu_, &QMenu::aboutToHide, this, [this] {
            if (menuOpenHandler_) {
                menuOpenHandler_(false);
            }
        });
    }
    menuOutputs_ = outputs_;
    menu_->clear();
    const QColor iconColor = palette().color(QPalette::WindowText);
    for (const OrvaneOutput& output : outputs_) {
        const OrvaneAction action = output.action();
        QAction* entry = menu_->addAction(QIcon(TarrowSymbolImage::image(OrvaneActionGlyphs::symbolName(action), 16,
                                                                         iconColor, 2, devicePixelRatioF())),
                                          QStringLiteral("Copy ") + OrvaneOutputTitle::actionTitle(action));
        QObject::connect(entry, &QAction::triggered, this, [this, output] { copy(output); });
    }
}

void HistoryCopyControl::copiedChanged(bool animated)
{
    const bool reduceMotion = TarrowMotionPreference::shared().reduceMotion();
    const auto animation = animated && !reduceMotion
                               ? std::optional(TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.1))
                               : std::nullopt;
    symbol_.setSymbol(copiedAction() ? "checkmark" : "doc.on.doc", animation);
    if (menuButton_ != nullptr) {
        menuButton_->setToolTip(helpText());
        menuButton_->update();
    }
}

void HistoryCopyControl::openMenu()
{
    if (menu_ == nullptr || menuButton_ == nullptr) {
        return;
    }
    // The menu takes the pointer from here on: the press ends with it, as a menu button's does.
    menuButton_->setDown(false);
    menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
}

void HistoryCopyControl::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        feedback_.disappear();
    }
    QWidget::hideEvent(event);
}
