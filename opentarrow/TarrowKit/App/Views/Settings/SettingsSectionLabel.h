#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QString>

class QTextLayout;

// The caption that heads a settings group: the title in upper case, in the small section font
// and the faintest label colour, with the metrics' extra letter spacing. No padding and no line
// limit: narrower than the whole caption, it wraps onto more lines (between words where it can,
// inside a word wider than the line).
class SettingsSectionLabel final : public TarrowEnvironmentView {
public:
    explicit SettingsSectionLabel(QString title, QWidget* parent = nullptr);

    // The text as drawn: the whole title upper-cased.
    QString text() const { return title_.toUpper(); }
    // The font as drawn, its letter spacing included.
    QFont labelFont() const;
    // The height of one line of the caption.
    int lineHeight() const;

    // The whole caption on one line.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, lineHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the caption out in lines no wider than `width`; returns the height of its lines.
    double layOut(QTextLayout& layout, int width) const;

    QString title_;
};
