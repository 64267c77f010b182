#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowAnimation.h"

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class TarrowFrameClock;

// Moves subtrees into and out of a container as pictures: a subtree that leaves is painted from
// a snapshot taken as it goes, one that arrives is painted from a snapshot while the widget itself
// stays laid out but unseen, each with an opacity, an offset and a scale that move between in
// place and the transition's far end on the frame clock. The pictures are clipped to the
// container. With reduced motion nothing moves: a leaving subtree is gone and an arriving one is
// there at once, unless the owner keeps the transition moving under reduced motion too.
//
// A transparent child of the container, above its other children, that takes no input and is
// hidden while nothing moves. Each frame repaints only where a picture was and now is, so what
// lies under the pictures elsewhere is left alone; a picture that is not scaled is drawn on
// whole device pixels, without resampling. Main thread only; the frame clock must outlive it.
class TarrowSnapshotTransition : public QWidget {
public:
    // How a subtree looks at the far end: not yet arrived, or gone.
    struct Look {
        double opacity = 1;
        // In points, added to where the subtree lies.
        QPointF offset;
        double scale = 1;
        // The point of the subtree's rect that the scale keeps in place, (0, 0) its top-left
        // corner, (1, 1) its bottom-right.
        QPointF anchor{0.5, 0.5};

        // The look `progress` of the way from this one to in place (0: this look, 1: in place).
        Look towardsIdentity(double progress) const;

        bool operator==(const Look&) const = default;
    };

    // One picture being painted, where and how it looks now.
    struct Layer {
        QRectF frame;
        Look look;
        bool arriving = false;
    };

    TarrowSnapshotTransition(TarrowFrameClock& frameClock, QWidget* container);
    ~TarrowSnapshotTransition() override;

    // `leaving` is about to go: its snapshot is taken now, where it lies in the container, and
    // moves from in place to `removal`. The caller hides or deletes it right after.
    void remove(QWidget* leaving, Look removal, std::optional<TarrowAnimation> animation);
    // `arriving` has just been shown in the container (showing it lays the container out): its
    // snapshot moves from `insertion` to in place, and the widget is seen again when it gets there.
    void insert(QWidget* arriving, Look insertion, std::optional<TarrowAnimation> animation);

    // Whether reduced motion stops the transition (it does unless told otherwise).
    void setFollowsReducedMotion(bool follows) { followsReducedMotion_ = follows; }

    bool isRunning() const { return !layers_.empty(); }
    std::vector<Layer> presentedLayers() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Running {
        QPixmap snapshot;
        QRectF frame;
        Look farEnd;
        QPointer<QWidget> arriving;
        std::unique_ptr<TarrowAnimatedValue<double>> progress;
        // Where the picture was last painted, in this widget's coordinates.
        QRect painted;
    };

    // Where a picture with `look` over `frame` is drawn, in this widget's coordinates.
    struct Placement {
        QRectF target;
        bool scaled = false;
    };

    void start(QWidget* subtree, Look farEnd, bool arriving);
    bool stillForReducedMotion() const;
    void finish(const TarrowAnimatedValue<double>* progress);
    QRectF frameIn(const Running& layer) const;
    Look lookOf(const Running& layer) const;
    Placement placementOf(const Running& layer) const;
    QRect paintedRectOf(const Running& layer) const;
    void layerMoved(Running& layer);

    TarrowFrameClock& frameClock_;
    std::vector<std::unique_ptr<Running>> layers_;
    bool followsReducedMotion_ = true;
};
