#pragma once

#include <QWidget>

#include <string>

class QLabel;

// What opens a setup step: a small tile holding the step's symbol in the accent colour, a
// large title and a subtitle under it, both wrapping rather than being cut off. Drawn in the
// setup window's own colours.
class OnboardingStepHeader : public QWidget {
public:
    static constexpr int tileSize = 28;
    static constexpr int subtitleLineSpacing = 3;

    OnboardingStepHeader(std::string systemImage, std::string title, std::string subtitle, QWidget* parent = nullptr);

    const std::string& systemImage() const { return systemImage_; }
    QWidget* tile() const { return tile_; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }

private:
    class Tile;

    std::string systemImage_;
    QWidget* tile_;
    QLabel* title_;
    QLabel* subtitle_;
};
