#pragma once

#include "Domain/AIConnectionOption.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselDrag.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselLayout.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

class AIProviderCarouselItem;
class TarrowFrameClock;

// The carousel's stage, 112 points high: the five cards painted from cached snapshots, each
// scaled, faded, blurred and stacked by its distance from the centre, the whole faded out
// towards both edges. A click selects the card under the pointer (the one drawn on top); a
// horizontal drag moves every card with the pointer and, once released far enough or fast
// enough, steps one place. Selection changes spring from wherever the cards are; a drag that
// does not step snaps back at once.
class AIProviderCarouselStage final : public QWidget {
public:
    using Look = AIProviderCarouselLayout::CardLook;

    AIProviderCarouselStage(TarrowFrameClock& frameClock, AIConnectionOption selection, QWidget* parent = nullptr);
    ~AIProviderCarouselStage() override;

    AIConnectionOption selection() const { return selection_; }
    // Shows `selection`; the cards spring to their places when `animated` and motion is not reduced.
    void setSelection(AIConnectionOption selection, bool animated);
    // Called with the option a click or a drag chose; the stage already shows it.
    void setOnSelect(std::function<void(AIConnectionOption)> onSelect) { onSelect_ = std::move(onSelect); }

    // Every card as it is drawn now, in ring order.
    std::array<Look, AIProviderCarouselLayout::ringSize> presentedCards() const;
    double dragOffset() const { return dragOffset_; }
    bool isMoving() const { return shift_.isAnimating(); }
    // Where the card of `look` is drawn, scaled about its centre.
    QRectF cardFrame(const Look& look) const;
    // The card drawn on top at `point`, if any.
    std::optional<AIConnectionOption> cardAt(QPointF point) const;
    AIProviderCarouselItem* item(AIConnectionOption option) const;
    int paintCount() const { return paintCount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CardState {
        std::unique_ptr<TarrowAnimatedValue<double>> hovered;
        std::unique_ptr<TarrowAnimatedValue<double>> selected;
    };

    void select(AIConnectionOption option);
    void setHovered(std::optional<AIConnectionOption> option);
    void cardsMoved();
    const QPixmap& cachedSnapshot(AIConnectionOption option, bool selected, bool hovered);
    void matchPixelRatio();
    QPixmap cardPicture(AIConnectionOption option);
    QPixmap blurredCardPicture(AIConnectionOption option, double blurRadius);
    std::optional<TarrowAnimation> feedbackAnimation() const;

    TarrowFrameClock& frameClock_;
    AIConnectionOption selection_;
    TarrowAnimatedValue<double> shift_;
    double dragOffset_ = 0;
    AIProviderCarouselDrag drag_;
    std::optional<AIConnectionOption> hovered_;
    std::array<CardState, AIProviderCarouselLayout::ringSize> states_;
    std::array<AIProviderCarouselItem*, AIProviderCarouselLayout::ringSize> items_{};
    std::map<std::tuple<int, bool, bool>, QPixmap> snapshots_;
    std::map<std::tuple<int, bool, bool, int>, QPixmap> blurredSnapshots_;
    double snapshotRatio_ = 0;
    QImage buffer_;
    std::function<void(AIConnectionOption)> onSelect_;
    int paintCount_ = 0;
};
