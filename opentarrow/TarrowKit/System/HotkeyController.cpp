#include "TarrowKit/System/HotkeyController.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <limits>
#include <utility>
#include <vector>

HotkeyController::HotkeyController(GlobalHotkeyRegistrar& registrar) : registrar_(registrar)
{
    registrar_.setBindingHandler([alive = std::weak_ptr<HotkeyController*>(alive_)] {
        if (const auto controller = alive.lock()) {
            if (const auto changed = (*controller)->onBindingChanged) {
                changed();
            }
        }
    });
}

HotkeyController::~HotkeyController()
{
    registrar_.setBindingHandler({});
    for (const auto& [name, registration] : registrations_) {
        registrar_.unregisterHotkey(registration.id);
    }
    if (handlersInstalled_) {
        registrar_.removeHandlers();
    }
}

std::int32_t HotkeyController::registerHotkey(const std::string& name, std::uint32_t keyCode, std::uint32_t modifiers,
                                              Handler handler, const std::string& description)
{
    const auto existing = registrations_.find(name);
    if (existing != registrations_.end() && existing->second.keyCode == keyCode
        && existing->second.modifiers == modifiers) {
        existing->second.handler = handler;
        handlersByID_[existing->second.id] = std::move(handler);
        return GlobalHotkeyRegistrar::success;
    }
    if (const std::int32_t status = installHandlersIfNeeded(); status != GlobalHotkeyRegistrar::success) {
        return status;
    }
    const std::uint32_t id = takeID();
    if (const std::int32_t status = registrar_.registerHotkey(keyCode, modifiers, id, {name, description});
        status != GlobalHotkeyRegistrar::success) {
        return status;
    }
    // The new shortcut is held before the old one is let go.
    if (const auto old = registrations_.find(name); old != registrations_.end()) {
        registrar_.unregisterHotkey(old->second.id);
        handlersByID_.erase(old->second.id);
    }
    handlersByID_[id] = handler;
    registrations_[name] = Registration{id, keyCode, modifiers, std::move(handler)};
    return GlobalHotkeyRegistrar::success;
}

void HotkeyController::unregister(const std::string& name)
{
    const auto registration = registrations_.find(name);
    if (registration == registrations_.end()) {
        return;
    }
    const std::uint32_t id = registration->second.id;
    registrations_.erase(registration);
    registrar_.unregisterHotkey(id);
    handlersByID_.erase(id);
}

void HotkeyController::unregisterAll()
{
    std::vector<std::string> names;
    for (const auto& [name, registration] : registrations_) {
        names.push_back(name);
    }
    for (const std::string& name : names) {
        unregister(name);
    }
    if (handlersInstalled_) {
        registrar_.removeHandlers();
        handlersInstalled_ = false;
    }
}

std::int32_t HotkeyController::installHandlersIfNeeded()
{
    if (handlersInstalled_) {
        return GlobalHotkeyRegistrar::success;
    }
    const std::int32_t status =
        registrar_.installHandlers([this](std::uint32_t id) { dispatch(id); },
                                   [this](std::uint32_t id, std::int32_t status) { registrationLost(id, status); });
    handlersInstalled_ = status == GlobalHotkeyRegistrar::success;
    return status;
}

std::uint32_t HotkeyController::takeID()
{
    // Ids only grow; past the last one the count starts again at 1, stepping over ids
    // still registered.
    const auto advance = [this] { nextID_ = nextID_ == std::numeric_limits<std::uint32_t>::max() ? 1 : nextID_ + 1; };
    while (handlersByID_.contains(nextID_)) {
        advance();
    }
    const std::uint32_t id = nextID_;
    advance();
    return id;
}

void HotkeyController::dispatch(std::uint32_t id)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        runHandler(id);
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [alive = std::weak_ptr<HotkeyController*>(alive_), id] {
            if (const auto controller = alive.lock()) {
                (*controller)->runHandler(id);
            }
        },
        Qt::QueuedConnection);
}

void HotkeyController::runHandler(std::uint32_t id)
{
    const auto found = handlersByID_.find(id);
    if (found == handlersByID_.end()) {
        return;
    }
    // A copy: the handler may register its own name again, which replaces the map's entry.
    const Handler handler = found->second;
    if (handler) {
        handler();
    }
}

void HotkeyController::registrationLost(std::uint32_t id, std::int32_t status)
{
    for (auto registration = registrations_.begin(); registration != registrations_.end(); ++registration) {
        if (registration->second.id != id) {
            continue;
        }
        const std::string name = registration->first;
        registrations_.erase(registration);
        handlersByID_.erase(id);
        if (const auto lost = onRegistrationLost) {
            lost(name, status);
        }
        return;
    }
}
