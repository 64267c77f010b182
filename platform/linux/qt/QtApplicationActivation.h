#pragma once

#include "Ports/ApplicationActivation.h"

#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Application activation as Qt reports it: the application state turning active.
// Under X11 that happens when one of the application's windows takes the focus.
class QtApplicationActivation final : public ApplicationActivation {
public:
    QtApplicationActivation();
    ~QtApplicationActivation() override;
    QtApplicationActivation(const QtApplicationActivation&) = delete;
    QtApplicationActivation& operator=(const QtApplicationActivation&) = delete;

    Subscription observeBecameActive(std::function<void()> observer) override;

private:
    struct Observers {
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::shared_ptr<std::function<void()>>> byId;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    QMetaObject::Connection connection_;
};
