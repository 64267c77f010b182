#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

// The home view of a configuration without one: the brand mark over the title "Tarrow" and a
// line telling the host to register its own view, centred across the full width.
class TarrowPlaceholderHomeView final : public TarrowEnvironmentView {
public:
    static constexpr const char* title = "Tarrow";
    static constexpr const char* body = "Register your own view with TarrowConfiguration to start building.";

    explicit TarrowPlaceholderHomeView(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QRectF mark;
        QRectF title;
        QRectF body;
        double height = 0;
    };
    Layout layout(double width) const;
};
