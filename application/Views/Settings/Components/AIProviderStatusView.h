#pragma once

#include "Views/Settings/AIProviderPresentationState.h"

#include <QWidget>

class QLabel;
class OrvaneSelectionIconView;
struct OrvaneViewContext;

// A connection's status badge: a symbol (or, while connecting, a small spinner) beside its
// words, in the state's colour. It sets no font of its own. The spinner needs the views'
// context; without one the connecting badge shows its words alone.
class AIProviderStatusView : public QWidget {
public:
    explicit AIProviderStatusView(AIProviderPresentationState state, const OrvaneViewContext* context = nullptr,
                                  QWidget* parent = nullptr);

    void setState(AIProviderPresentationState state);
    AIProviderPresentationState state() const { return state_; }

    // The badge's words for `state`.
    static const char* text(AIProviderPresentationState state);
    // The badge's symbol, or none where it shows words alone or a spinner.
    static const char* symbolName(AIProviderPresentationState state);

    QLabel* label() const { return label_; }

private:
    void apply();

    AIProviderPresentationState state_;
    OrvaneSelectionIconView* symbol_;
    QWidget* spinner_ = nullptr;
    QLabel* label_;
};
