#pragma once

#include <QWidget>

#include <optional>

// Wraps accessory content that is sometimes empty and tells the accessory host whether it
// wants to be shown. The wrapped content is shown unchanged.
class TarrowAttachedAccessoryContent final : public QWidget {
    Q_OBJECT

public:
    // Takes `content` as its child.
    TarrowAttachedAccessoryContent(bool isPresented, QWidget* content, QWidget* parent = nullptr);

    bool isPresented() const { return isPresented_; }
    // A change tells the host that holds this widget.
    void setIsPresented(bool isPresented);
    QWidget* content() const { return content_; }

    // What a host's content asks for: the value of the last wrapper in the content's tree,
    // depth first in the order the widgets were added, the content itself first; wrappers
    // hidden within the content do not count. Absent when there is none.
    static std::optional<bool> presentationRequest(const QWidget* content);

private:
    bool isPresented_;
    QWidget* content_;
};
