#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "DesignSystem/OrvaneAccessibleView.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

class TarrowFrameClock;
class UpdateDismissButton;
class UpdatePrimaryButton;

// The update shelf's one row, 34 points high: an accent tile with a download glyph, "Orvane "
// and the version over "Update available", then the "Update" button and the dismiss button at
// the trailing end. Without a version it is empty and takes no room. The version comes from the
// feed and is drawn as plain text, cut short with an ellipsis when it does not fit.
class AppUpdateShelfRow final : public TarrowEnvironmentView, public OrvaneAccessibleDescription {
public:
    static constexpr double height = 34;
    static constexpr double spacing = 11;
    static constexpr double tileSide = 30;

    AppUpdateShelfRow(std::function<void()> onUpdate, std::function<void()> onDismiss, TarrowFrameClock& frameClock,
                      QWidget* parent = nullptr);

    void setVersion(const std::optional<std::string>& version);
    const std::optional<std::string>& version() const { return version_; }

    UpdatePrimaryButton* updateButton() const { return updateButton_; }
    UpdateDismissButton* dismissButton() const { return dismissButton_; }
    // The first line as drawn now (elided when narrow).
    QString drawnTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleName() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();
    QRectF textRect() const;

    std::optional<std::string> version_;
    UpdatePrimaryButton* updateButton_;
    UpdateDismissButton* dismissButton_;
};
