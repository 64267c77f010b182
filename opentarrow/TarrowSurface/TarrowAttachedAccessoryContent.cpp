/*
 * Holds a content widget together with a wish to be shown, and finds the wish that counts in a
 * widget tree. A changed wish travels up to the nearest host, which then walks down its content
 * through presentationRequest and reads it again.
 */
#include "TarrowSurface/TarrowAttachedAccessoryContent.h"

#include "TarrowSurface/TarrowAttachedAccessoryHost.h"

#include <QVBoxLayout>

namespace {

void collectRequest(const QWidget* widget, const QWidget* root, std::optional<bool>& request)
{
    // A widget that was not shown yet also has the hidden state; only one hidden by an explicit
    // call is skipped, with its whole subtree. The root is exempt because the host itself hides
    // its content while the card fades.
    const bool explicitlyHidden =
        widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden);
    if (widget != root && explicitlyHidden) {
        return;
    }
    if (const auto* wrapper = qobject_cast<const TarrowAttachedAccessoryContent*>(widget)) {
        // Each later wrapper overwrites the value, nested ones included.
        request = wrapper->isPresented();
    }
    for (const QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            collectRequest(static_cast<const QWidget*>(child), root, request);
        }
    }
}

} // namespace

TarrowAttachedAccessoryContent::TarrowAttachedAccessoryContent(bool isPresented, QWidget* content, QWidget* parent)
    : QWidget(parent), isPresented_(isPresented), content_(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_ != nullptr) {
        layout->addWidget(content_);
    }
}

void TarrowAttachedAccessoryContent::setIsPresented(bool isPresented)
{
    if (isPresented == isPresented_) {
        return;
    }
    isPresented_ = isPresented;
    // Without a host above, the value is just kept; a host reads it when it takes the content.
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* host = qobject_cast<TarrowAttachedAccessoryHost*>(ancestor)) {
            host->contentPresentationChanged();
            return;
        }
    }
}

std::optional<bool> TarrowAttachedAccessoryContent::presentationRequest(const QWidget* content)
{
    std::optional<bool> request;
    if (content != nullptr) {
        collectRequest(content, content, request);
    }
    return request;
}
