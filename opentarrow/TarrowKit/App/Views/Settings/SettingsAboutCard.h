#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QRectF>

// The one row of the settings' "About" group: the host's mark, its name with "v" and the
// version beside it, and its tagline wrapping under them. No action, no hover. Main thread only.
class SettingsAboutCard final : public TarrowEnvironmentView {
public:
    struct Layout {
        QRectF mark;
        QRectF name;
        QRectF version;
        QRectF tagline;
        double height = 0;
    };

    explicit SettingsAboutCard(QWidget* parent = nullptr);

    // "v" and the version, read afresh.
    QString versionText() const;
    QString taglineText() const;
    Layout layout(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
