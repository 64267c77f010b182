#pragma once

#include <QWidget>

// One key cap of the setup's shortcut control: the key's symbol on a raised rounded face with
// a hairline, at least 46 × 42; a word ("Space", "Ctrl") gets 17 points of room on each side.
class OnboardingShortcutKey final : public QWidget {
public:
    static constexpr int minimumWidth = 46;
    static constexpr int minimumHeight = 42;
    static constexpr int wordPadding = 17;

    explicit OnboardingShortcutKey(QString symbol, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};
