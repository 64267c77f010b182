#pragma once

#include <QWidget>

#include <string>

class QLabel;

// A line of the setup window's small print: a symbol before a text, both in one colour, in the
// 11-point medium font. Text from outside (an error's description) is shown as plain text;
// a long text wraps onto further lines.
class OnboardingIconLabel final : public QWidget {
public:
    OnboardingIconLabel(std::string symbol, const QString& text, const QColor& color, QWidget* parent = nullptr);

    // The symbol takes `color` too unless `symbolColor` is given.
    void set(std::string symbol, const QString& text, const QColor& color, QColor symbolColor = {});
    const std::string& symbol() const { return symbol_; }
    QString text() const;
    QColor color() const { return color_; }
    QColor symbolColor() const { return symbolColor_.isValid() ? symbolColor_ : color_; }
    QLabel* label() const { return label_; }
    QWidget* symbolView() const;

private:
    class Symbol;

    std::string symbol_;
    QColor color_;
    QColor symbolColor_;
    Symbol* icon_;
    QLabel* label_;
};
