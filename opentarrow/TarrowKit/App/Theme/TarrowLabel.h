#pragma once

#include "TarrowKit/App/Theme/TarrowTextRole.h"
#include "TarrowKit/App/Theme/TarrowThemeType.h"

#include <QLabel>

#include <optional>

// A label that says what its text is: it takes that kind of text's colour from its window's
// theme (TarrowWindowTheme::setTextRole), so a new theme reaches it with nothing to re-tint it by
// hand. Plain text unless told otherwise. With a text style it takes the theme's font for it.
class TarrowLabel : public QLabel {
public:
    explicit TarrowLabel(TarrowTextRole role = TarrowTextRole::primary, QWidget* parent = nullptr);
    TarrowLabel(const QString& text, TarrowTextRole role, QWidget* parent = nullptr);

    TarrowTextRole role() const;
    void setRole(TarrowTextRole role);
    std::optional<TarrowTextStyle> textStyle() const { return textStyle_; }
    void setTextStyle(TarrowTextStyle style);

    // The colour the label draws its text in now: its role's, or the disabled text colour.
    QColor textColor() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTextStyle();

    std::optional<TarrowTextStyle> textStyle_;
};
