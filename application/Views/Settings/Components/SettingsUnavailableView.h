#pragma once

#include <QWidget>

#include <string>

class QLabel;

// A page with nothing to show: a large symbol, a title and a line saying what to do instead,
// centred.
class SettingsUnavailableView : public QWidget {
public:
    SettingsUnavailableView(const std::string& title, std::string symbol, const std::string& description,
                            QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* description() const { return description_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    std::string symbol_;
    QLabel* symbolLabel_;
    QLabel* title_;
    QLabel* description_;
};
