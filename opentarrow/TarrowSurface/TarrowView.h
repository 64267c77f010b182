#pragma once

#include "Support/Subscription.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowSurface/TarrowContentFadeEffect.h"
#include "TarrowSurface/TarrowContentTransition.h"
#include "TarrowSurface/TarrowFeedbackOverlay.h"
#include "TarrowSurface/TarrowHostedContext.h"
#include "TarrowSurface/TarrowViewModel.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class Tarrow;
class TarrowAttachedAccessoryHost;
class QGraphicsOpacityEffect;

// What the panel window shows: the chrome painted with the surface's backdrop, growing from
// the top edge (notch form) or floating below the top bar, with the hosted compact slots or
// expanded content inside it, the feedback play over it and the accessory card below it. It
// fills the panel window; the chrome lies centred at its top. The chrome's frame and radii
// move with the controller's animations; hosted content enters and leaves with the content
// transitions, painted from a snapshot while they run. Only the chrome's area is repainted,
// and nothing is painted while nothing moves. The decisions live in TarrowViewModel.
class TarrowAnnouncement;

class TarrowView final : public QWidget, public TarrowFadedContent {
public:
    TarrowView(Tarrow& tarrow, QWidget* parent);
    ~TarrowView() override;

    const TarrowViewModel& model() const { return model_; }
    TarrowHostedContext& hostedContext() { return context_; }
    // The chrome's frame as painted now.
    QRectF presentedChromeFrame() const { return chromeFrame_.presentedValue(); }
    // The accessory card's frame as painted now, none while it is not shown.
    std::optional<QRectF> presentedAccessoryFrame() const { return accessoryFrame_; }
    // The opacity the ambient colour behind the expanded content is painted with now.
    double presentedAmbientOpacity() const { return ambientOpacity_.presentedValue(); }
    // The chrome with what it paints past its frame, and the accessory card: the window's fade
    // repaints only this.
    QRegion paintedArea() const override;
    // Tells a screen reader `text`, without moving the focus.
    void announce(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One piece of hosted content: where it goes, and how it enters and leaves.
    struct HostedSlot {
        QPointer<QWidget> content;
        TarrowContentTransition transition;
        std::unique_ptr<TarrowAnimatedValue<double>> presence;
        QImage snapshot;
        TarrowContentTransition::Buffers buffers;
        QRectF frame;
        bool isPresent = false;
    };
    class FeedbackLayer;

    // Measures the hosted content and moves every animated value to the current state.
    void updateLayout(std::optional<TarrowAnimation> animation);
    void measure();
    // The most the expanded content may take, its insets included, so that the open chrome and
    // its accessory card stay inside the window.
    QSizeF expandedRoom() const;
    void setPresence(HostedSlot& slot, bool present, std::optional<TarrowAnimation> animation);
    // Shows or hides a slot's content where it rests.
    void setContentVisible(HostedSlot& slot, bool visible);
    void placeContent();
    void applyCompactOpacity(double opacity);
    // `color` is the hosted content's colour as it is now or is about to be.
    void updateAmbientColor(const std::optional<QColor>& color, std::optional<TarrowAnimation> animation);
    // Tells the hosted views the one opaque colour painted behind the expanded content, if any.
    void publishExpandedBackground();
    void handleHover(std::optional<QPointF> point);
    void updateFeedbackFrames();
    void updateAccessory();
    // Tells the controller where the accessory card is drawn and where the pointer crosses to it.
    void reportAccessoryOutline();
    // The chrome's frame with its antialiased edge: what a change of the chrome repaints.
    static QRect chromePaintArea(const QRectF& frame);
    // What a change of the chrome's frame from `from` to `to` repaints.
    QRect chromeChangeArea(const QRectF& from, const QRectF& to) const;
    QPainterPath chromePath() const;
    QRectF expandedContentFrame() const;

    Tarrow& tarrow_;
    TarrowViewModel model_;
    TarrowHostedContext context_;
    TarrowAnimatedValue<QRectF> chromeFrame_;
    QRectF paintedChromeFrame_;
    TarrowAnimatedValue<double> topCornerRadius_;
    TarrowAnimatedValue<double> bottomCornerRadius_;
    TarrowAnimatedValue<double> ambientOpacity_;
    TarrowAnimatedValue<double> compactOpacity_;
    std::optional<QColor> paintedAmbientColor_;
    HostedSlot leading_;
    HostedSlot trailing_;
    HostedSlot expanded_;
    QGraphicsOpacityEffect* leadingOpacity_ = nullptr;
    QGraphicsOpacityEffect* trailingOpacity_ = nullptr;
    TarrowFeedbackOverlay overlay_;
    FeedbackLayer* feedbackLayer_;
    TarrowAnnouncement* announcement_;
    Subscription feedbackFrames_;
    TarrowAttachedAccessoryHost* accessoryHost_ = nullptr;
    std::optional<QRectF> accessoryFrame_;
    bool isHovering_ = false;
    QPointer<QWindow> hoverWindow_;
    std::vector<Subscription> subscriptions_;
};
