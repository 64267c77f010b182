#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QString>

// The caption that heads a settings group: the title in upper case, in the small section font
// and the faintest label colour, with the metrics' extra letter spacing. No padding.
class SettingsSectionLabel final : public TarrowEnvironmentView {
public:
    explicit SettingsSectionLabel(QString title, QWidget* parent = nullptr);

    // The text as drawn: the whole title upper-cased.
    QString text() const { return title_.toUpper(); }
    // The font as drawn, its letter spacing included.
    QFont labelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};
