#pragma once

#include "Support/Clock.h"
#include "Support/Subscription.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowKit/TarrowBackdrop.h"
#include "TarrowSurface/TarrowAttachedAccessoryPresentation.h"
#include "TarrowSurface/TarrowAttachedAccessoryStyle.h"

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class QImage;

// The card of host content that hangs below the chrome. It measures the content at its
// size hint, lets TarrowAttachedAccessoryPresentation decide when the card takes its space and
// when it shows, and paints the backdrop behind the content in a rounded rectangle. Its size
// hint is the card's frame: the gap above the card plus the card, narrowed while the chrome
// collapses, zero while the card takes no space; the card sits at the top, centred.
//
// The content widget itself is shown only while the card is fully shown; while it fades or
// stays hidden the host paints a picture of the card, blurred and faded, and neither the
// host nor the content takes the pointer or appears to assistive technology.
class TarrowAttachedAccessoryHost final : public QWidget {
    Q_OBJECT

public:
    // What the surface view gives on every update.
    struct Inputs {
        TarrowBackdrop backdrop = TarrowBackdrop::solidBlack();
        TarrowAttachedAccessoryStyle style = TarrowAttachedAccessoryStyle::standard();
        bool isChromeExpanded = false;
        // The chrome's minimum width in its current state.
        double collapsedChromeWidth = 0;
        // How the chrome's geometry moves when it collapses.
        std::optional<TarrowAnimation> chromeGeometryAnimation;
        // Seconds the chrome takes to go after it collapsed.
        double chromeDismissalRetention = 0;
        bool reduceMotion = false;
    };

    // The content is borrowed: the host makes it its child and gives it back, hidden and
    // without parent, when it is destroyed.
    TarrowAttachedAccessoryHost(Clock& clock, TarrowFrameClock& frameClock, QWidget* content, const Inputs& inputs,
                                QWidget* parent = nullptr);
    ~TarrowAttachedAccessoryHost() override;

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return inputs_; }
    const TarrowAttachedAccessoryPresentation& presentation() const { return presentation_; }

    // Where the frame lies in the parent while the card is shown, gap included (the pointer
    // crosses it between chrome and card); absent while it is not. Called on every change.
    void setOnFrameChange(std::function<void(std::optional<QRectF>)> onFrameChange);
    const std::optional<QRectF>& reportedFrame() const { return reportedFrame_; }

    // The card's rectangle in the host, as it is drawn now.
    QRectF cardRect() const;
    // The card's rounded outline in the host, as it is drawn now.
    QPainterPath cardOutline() const;
    double presentedOpacity() const { return opacity_.presentedValue(); }
    double presentedBlurRadius() const { return blur_.presentedValue(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The content's request may have changed (TarrowAttachedAccessoryContent calls this).
    void contentPresentationChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    static TarrowAttachedAccessoryPresentation::Inputs presentationInputs(const Inputs& inputs);

    void measureContent();
    void retarget(std::optional<TarrowAnimation> frameAnimation, std::optional<TarrowAnimation> appearanceAnimation);
    void refresh();
    void placeContent();
    bool isFullyShown() const;
    void updateInteraction();
    void reportFrame();
    void paintCardBackdrop(QPainter& painter, const QRectF& card) const;
    // The card with its content, unblurred and opaque, at the card's size.
    QImage cardPicture() const;

    Inputs inputs_;
    QPointer<QWidget> content_;
    TarrowAttachedAccessoryPresentation presentation_;
    TarrowAnimatedValue<QSizeF> frame_;
    TarrowAnimatedValue<double> opacity_;
    TarrowAnimatedValue<double> blur_;
    std::function<void(std::optional<QRectF>)> onFrameChange_;
    std::optional<QRectF> reportedFrame_;
};
