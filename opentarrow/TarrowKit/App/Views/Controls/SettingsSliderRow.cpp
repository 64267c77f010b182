#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"

#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Shared/TarrowAccessibleValueText.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// What a screen reader gets of the row's slider: the row's title, the value as the row shows it
// ("4 s") as its value and text, and the setting's own numbers (not the slider's steps) as its
// range and current value. Screen readers on the desktop's accessibility bus speak a slider's
// number ("0.3") and never a text for it; a spin button they speak by its text, as it is and at
// every change, and the arrow keys move it as they move a slider. So the slider is a spin button
// to them.
class SliderRowAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    SliderRowAccessible(QSlider* slider, const SettingsSliderRow& row)
        : QAccessibleWidget(slider, QAccessible::SpinBox), row_(row), valueText_([this] { return shownValue(); })
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? shownValue() : QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::ValueInterface: return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TextInterface: return static_cast<QAccessibleTextInterface*>(&valueText_);
        default: return QAccessibleWidget::interface_cast(type);
        }
    }

    QVariant currentValue() const override { return row_.value(); }
    void setCurrentValue(const QVariant& value) override
    {
        slider()->setValue(SettingsSliderRow::stepIndex(value.toDouble(), row_.range()));
    }
    QVariant maximumValue() const override { return row_.range().upper; }
    QVariant minimumValue() const override { return row_.range().lower; }
    QVariant minimumStepSize() const override { return row_.range().step; }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
    QString shownValue() const { return row_.valueLabel()->text(); }

    const SettingsSliderRow& row_;
    TarrowAccessibleValueText valueText_;
};

QAccessibleInterface* makeSliderRowInterface(const QString&, QObject* object)
{
    auto* slider = qobject_cast<QSlider*>(object);
    const auto* row = slider ? dynamic_cast<const SettingsSliderRow*>(slider->parentWidget()) : nullptr;
    return row && row->slider() == slider ? new SliderRowAccessible(slider, *row) : nullptr;
}

} // namespace

SettingsSliderRow::SettingsSliderRow(std::string title, std::string detail, std::string minimumText,
                                     std::string maximumText, Range range, std::function<double()> read,
                                     std::function<void(double)> write, std::function<std::string(double)> valueText,
                                     QWidget* parent)
    : QWidget(parent), range_(range), read_(std::move(read)), write_(std::move(write)),
      valueText_(std::move(valueText)), title_(new QLabel(QString::fromStdString(title))),
      detail_(new QLabel(QString::fromStdString(detail))), value_(new QLabel)
      // Made inside the row, so that a screen reader's first look already finds it there.
      ,
      slider_(new QSlider(Qt::Horizontal, this)), minimum_(new QLabel(QString::fromStdString(minimumText))),
      maximum_(new QLabel(QString::fromStdString(maximumText)))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(makeSliderRowInterface);
        return true;
    }();
    (void)factoryInstalled;
    for (QLabel* label : {title_, detail_, value_, minimum_, maximum_}) {
        label->setTextFormat(Qt::PlainText);
    }
    detail_->setWordWrap(true);
    const TarrowThemeType type = TarrowWindowTheme::of(this).type;
    detail_->setFont(type.subheadline.font());
    minimum_->setFont(type.caption.font());
    maximum_->setFont(type.caption.font());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(title_);
    labels->addWidget(detail_);
    header->addLayout(labels, 1);
    header->addWidget(value_, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(header);

    slider_->setRange(0, stepIndex(range_.upper, range_));
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setAccessibleName(title_->text());
    column->addWidget(slider_);

    auto* footer = new QHBoxLayout;
    footer->addWidget(minimum_);
    footer->addStretch(1);
    footer->addWidget(maximum_);
    column->addLayout(footer);

    for (QLabel* label : {detail_, value_, minimum_, maximum_}) {
        TarrowWindowTheme::setTextRole(label, TarrowTextRole::secondary);
    }
    refresh();
    // Only the person moves the slider: refresh() blocks its signals.
    connect(slider_, &QSlider::valueChanged, this, [this](int index) {
        write_(stepValue(index, range_));
        refresh();
    });
}

int SettingsSliderRow::stepIndex(double value, const Range& range)
{
    const int last = static_cast<int>(std::floor((range.upper - range.lower) / range.step + 1e-9));
    if (!std::isfinite(value)) {
        return 0;
    }
    const long long nearest = std::llround((value - range.lower) / range.step);
    return static_cast<int>(std::clamp<long long>(nearest, 0, last));
}

double SettingsSliderRow::stepValue(int index, const Range& range)
{
    // Whole steps from the lower bound, without the sums' binary dust (0.2 + 3 × 0.05 is 0.35).
    const double value = std::round((range.lower + index * range.step) * 1e9) / 1e9;
    return std::min(range.upper, value);
}

void SettingsSliderRow::refresh()
{
    const double value = read_();
    const QSignalBlocker blocker(slider_);
    slider_->setValue(stepIndex(value, range_));
    const QString text = QString::fromStdString(valueText_(value));
    value_->setText(text);
}

double SettingsSliderRow::value() const
{
    return stepValue(slider_->value(), range_);
}
