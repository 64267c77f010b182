#pragma once

#include <QWidget>

class QVBoxLayout;

// The rounded card that holds a setup step's working content: 24 points of room around the
// content, a faint light tint under the panel colour at 0.72 (there is no desktop material to
// show through), and a hairline outline, all in a rounded rectangle of radius 18.
class OnboardingPanel final : public QWidget {
public:
    static constexpr int padding = 24;
    static constexpr double cornerRadius = 18;

    explicit OnboardingPanel(QWidget* parent = nullptr);

    // The panel's one content, laid out full width; a second call replaces the first.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};
