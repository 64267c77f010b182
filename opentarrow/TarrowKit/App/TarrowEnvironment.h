#pragma once

#include "Support/Published.h"
#include "TarrowKit/App/TarrowEnvironmentValues.h"

#include <vector>

class QWidget;

// Holds environment values of a widget subtree. An environment sets some fields (all of them
// unless told otherwise); a view sees each field from the nearest environment above it that sets
// that field, so a subtree can change one field and inherit the rest. Views observe the values
// they see with TarrowEnvironmentObserver. Must outlive the widgets it is attached to. Main
// thread only.
class TarrowEnvironment {
public:
    // The fields an environment sets, as bits.
    enum Field : unsigned {
        theme = 1U << 0,
        colorScheme = 1U << 1,
        labels = 1U << 2,
        motion = 1U << 3,
        metrics = 1U << 4,
        typography = 1U << 5,
        branding = 1U << 6,
        appServices = 1U << 7,
        appState = 1U << 8,
        fontDesign = 1U << 9,
        allFields = (1U << 10) - 1,
    };

    explicit TarrowEnvironment(TarrowEnvironmentValues initial = TarrowEnvironmentValues::defaults(),
                               unsigned fields = allFields);
    TarrowEnvironment(const TarrowEnvironment&) = delete;
    TarrowEnvironment& operator=(const TarrowEnvironment&) = delete;

    // Makes `root` and everything inside it see this environment (one per widget: a later
    // environment attached to the same widget replaces it).
    void attachTo(QWidget* root);
    // The nearest environment `view` is inside, or none.
    static TarrowEnvironment* of(const QWidget* view);
    // The environments `view` is inside, the nearest first.
    static std::vector<TarrowEnvironment*> chain(const QWidget* view);
    // The name of the widget property that holds an attached environment.
    static const char* propertyName();

    unsigned fields() const { return fields_; }
    // Copies the fields in `fields` from `from` into `into`.
    static void copyFields(TarrowEnvironmentValues& into, const TarrowEnvironmentValues& from, unsigned fields);

    // Only the fields this environment sets count.
    Published<TarrowEnvironmentValues> values;

private:
    unsigned fields_;
};
