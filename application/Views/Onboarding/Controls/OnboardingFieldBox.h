#pragma once

#include <QPointer>
#include <QWidget>

// The box around a field of the setup window: a faint fill and a hairline in a rounded
// rectangle, ringed in the accent while the field in it has the focus (a button in it, only
// while the focus came from the keyboard), so that every focus stop shows where the focus is.
class OnboardingFieldBox final : public QWidget {
public:
    OnboardingFieldBox(double cornerRadius, double fillOpacity, QWidget* parent = nullptr);

    // The field whose focus the box shows; it lies inside the box.
    void setFocusField(QWidget* field);
    bool showsFocus() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double cornerRadius_;
    double fillOpacity_;
    QPointer<QWidget> field_;
};
