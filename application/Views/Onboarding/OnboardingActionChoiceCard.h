#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "Views/Components/OrvaneAccessibleView.h"

#include <QAbstractButton>

#include <string>

class TarrowFrameClock;

// A card that offers one action as the default: its symbol, a check mark when chosen, its
// title and a one-line caption. The chosen card is tinted with the accent and outlined in it;
// another lightens under the pointer, which takes the link shape. The card never chooses
// itself: the owner passes the choice in (`setSelected`) and hears clicks (`clicked`).
class OnboardingActionChoiceCard final : public QAbstractButton, public OrvaneAccessibleDescription {
public:
    struct Content {
        std::string systemImage;
        QString title;
        QString caption;
    };
    static Content content(OrvaneAction action);

    static constexpr int minimumHeight = 80;

    OnboardingActionChoiceCard(OrvaneAction action, bool isSelected, TarrowFrameClock& frameClock,
                               QWidget* parent = nullptr);

    OrvaneAction action() const { return action_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovered() const { return hover_.targetValue() > 0.5; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleName() const override { return content(action_).title; }
    bool isAccessibleSelected() const override { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    OrvaneAction action_;
    bool selected_;
    TarrowAnimatedValue<double> hover_;
    TarrowAnimatedValue<double> selection_;
};
