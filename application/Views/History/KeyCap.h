#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QString>

// A keyboard key drawn as a small rounded cap with its label, 26 high and as wide as the label
// with 8 on either side.
class KeyCap final : public TarrowEnvironmentView {
public:
    explicit KeyCap(QString label, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};
