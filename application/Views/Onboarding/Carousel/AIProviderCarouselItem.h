#pragma once

#include "Domain/AIConnectionOption.h"
#include "DesignSystem/OrvaneAccessibleView.h"

#include <QPixmap>
#include <QWidget>

// One card of the provider carousel: the provider's logo (with a soft glow while selected),
// the connection's title and how it connects. The stage paints the card from snapshots made
// here; the widget itself draws nothing and takes no input, it is where the card stands for
// screen readers: a radio button, "ChatGPT, Browser sign-in", checked while selected.
class AIProviderCarouselItem final : public QWidget, public OrvaneAccessibleDescription {
public:
    // The glow reaches past the card's edges; snapshots carry this margin on every side.
    static constexpr int snapshotMargin = 20;

    AIProviderCarouselItem(AIConnectionOption option, QWidget* parent = nullptr);

    AIConnectionOption option() const { return option_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // The card as it looks selected, or not selected and `hovered`, in a card-sized rect grown
    // by `snapshotMargin`, at `devicePixelRatio`.
    static QPixmap snapshot(AIConnectionOption option, bool selected, bool hovered, double devicePixelRatio);
    static double logoSize(AIConnectionOption option, bool selected);
    static QString title(AIConnectionOption option);
    static QString methodLabel(AIConnectionOption option);

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    QString accessibleName() const override;
    bool isAccessibleSelected() const override { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    AIConnectionOption option_;
    bool selected_ = false;
};
