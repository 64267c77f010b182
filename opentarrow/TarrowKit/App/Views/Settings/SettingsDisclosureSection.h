#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QPointer>

#include <functional>
#include <memory>

class SettingsSectionLabel;
class TarrowFrameClock;
class TarrowSnapshotTransition;
template <typename T>
class TarrowAnimatedValue;

// One collapsible group of the built-in settings: a header button (a chevron that turns a
// quarter on a spring when the group opens, and the group's caption) over, while open, a body of
// a thin connector line under the chevron beside the group's rows. The body is built when the
// group opens and dropped when it closes; with a frame clock it comes in and goes out with a fade
// and a move from the top. Main thread only; the frame clock outlives the section.
class SettingsDisclosureSection final : public TarrowEnvironmentView {
public:
    using ContentBuilder = std::function<QWidget*()>;

    SettingsDisclosureSection(QString title, ContentBuilder content, TarrowFrameClock* frameClock,
                              QWidget* parent = nullptr);
    ~SettingsDisclosureSection() override;

    QWidget* header() const;
    // The body while open (connector and rows), else none.
    QWidget* body() const { return body_; }
    QWidget* content() const { return content_; }
    bool isExpanded() const { return expanded_; }
    // Opens or closes the group; the header's clicks ask `onToggle` instead.
    void setExpanded(bool expanded, bool animate);
    void setOnToggle(std::function<void()> onToggle);
    // The chevron's turn now, in degrees (0 closed, 90 open).
    double chevronAngle() const;
    // Where a transition of the body paints (the surface's column).
    void setTransitionContainer(QWidget* container) { transitionContainer_ = container; }

private:
    class Header;
    class Connector;

    QString title_;
    ContentBuilder build_;
    TarrowFrameClock* frameClock_;
    Header* header_;
    QWidget* body_ = nullptr;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
    std::unique_ptr<TarrowAnimatedValue<double>> chevron_;
    QPointer<QWidget> transitionContainer_;
    QPointer<TarrowSnapshotTransition> transition_;
};
