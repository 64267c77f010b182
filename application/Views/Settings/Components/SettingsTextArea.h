#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLocale;
class QPlainTextEdit;

// A multi-line text field, 5 to 8 lines tall, that writes at most `limit` user-perceived
// characters into the value it is bound to, with a counter under it ("12/1,000"). A paste or
// a keystroke past the limit loses what lies beyond it; the cursor stays where it was. A bound
// text already longer is shown whole and counted in full until the next edit cuts it. An input
// method's pre-edit text is neither counted nor cut, and an edit that leaves the text as it was
// writes nothing.
class SettingsTextArea : public QWidget {
public:
    static constexpr int minimumLines = 5;
    static constexpr int maximumLines = 8;

    SettingsTextArea(std::function<std::string()> read, std::function<void(std::string)> write, std::string placeholder,
                     std::string accessibilityLabel, int limit, QWidget* parent = nullptr);

    // The count without grouping, "/", the limit in the locale's grouping: "1000/1,000".
    static QString counterText(const std::string& text, int limit, const QLocale& locale);

    // Shows the bound text again; the field keeps its cursor when the text is the same.
    void refresh();

    QPlainTextEdit* field() const { return field_; }
    QLabel* counter() const { return counter_; }

private:
    void edited();
    void showCount(const std::string& text);

    std::function<std::string()> read_;
    std::function<void(std::string)> write_;
    int limit_;
    QPlainTextEdit* field_;
    QLabel* counter_;
    // Set while the field's text is changed by this control, not by the person.
    bool applying_ = false;
};
