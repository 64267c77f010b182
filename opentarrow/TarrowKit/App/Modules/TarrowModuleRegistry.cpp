/*
 * Keeps the registrations fixed after construction and builds modules lazily from them. module()
 * is the one place that builds: it makes the context, passes it to the registration's factory and
 * files both under the id. context() goes through module(), and unload() forgets both, so the next
 * request builds anew.
 */
#include "TarrowKit/App/Modules/TarrowModuleRegistry.h"

#include "TarrowKit/App/Modules/TarrowModule.h"
#include "TarrowKit/App/Modules/TarrowModuleContext.h"
#include "TarrowKit/App/TarrowFilePicker.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"

#include <QtGlobal>

namespace {

// The id becomes the last part of a path: "." would name the shared parent folder, ".." the one
// above it, and a zero byte would end the path early in a system call.
bool namesOneFolder(const std::string& moduleID)
{
    return !moduleID.empty() && moduleID != "." && moduleID != ".." && moduleID.find('/') == std::string::npos
           && moduleID.find('\0') == std::string::npos;
}

} // namespace

// The picker is built from the member, because the parameter has been moved from by then. Members
// are initialised in declaration order, so `presentationPinning_` must stay declared before
// `filePicker_`.
TarrowModuleRegistry::TarrowModuleRegistry(std::vector<Registration> registrations, std::string defaultModuleID,
                                           Settings settings,
                                           std::shared_ptr<TarrowPresentationPinning> presentationPinning)
    : defaultModuleID_(std::move(defaultModuleID)), settings_(std::move(settings)),
      presentationPinning_(std::move(presentationPinning)),
      filePicker_(std::make_shared<TarrowFilePicker>(presentationPinning_))
{
    for (Registration& registration : registrations) {
        // Compares each id with those accepted so far, so the entry never meets itself in the
        // search.
        requireUsableID(registration.descriptor.id(), registrations_);
        registrations_.push_back(std::move(registration));
    }
}

TarrowModuleRegistry::~TarrowModuleRegistry() = default;

void TarrowModuleRegistry::requireUsableID(const std::string& moduleID, const std::vector<Registration>& registrations)
{
    if (!namesOneFolder(moduleID)) {
        qFatal(
            "TarrowModuleRegistry: the module id \"%s\" cannot name a folder (empty, \".\", \"..\" or holding \"/\")",
            moduleID.c_str());
    }
    for (const Registration& registration : registrations) {
        if (registration.descriptor.id() == moduleID) {
            qFatal("TarrowModuleRegistry: the module id \"%s\" is registered twice", moduleID.c_str());
        }
    }
}

std::vector<TarrowModuleDescriptor> TarrowModuleRegistry::descriptors() const
{
    std::vector<TarrowModuleDescriptor> result;
    result.reserve(registrations_.size());
    for (const Registration& registration : registrations_) {
        result.push_back(registration.descriptor);
    }
    return result;
}

const TarrowModuleRegistry::Registration* TarrowModuleRegistry::registration(const std::string& moduleID) const
{
    // The returned pointer stays valid for the registry's life, since `registrations_` does not
    // change after the constructor.
    for (const Registration& registration : registrations_) {
        if (registration.descriptor.id() == moduleID) {
            return &registration;
        }
    }
    return nullptr;
}

std::optional<TarrowModuleDescriptor> TarrowModuleRegistry::descriptor(const std::string& moduleID) const
{
    if (const Registration* found = registration(moduleID)) {
        return found->descriptor;
    }
    return std::nullopt;
}

bool TarrowModuleRegistry::isLoaded(const std::string& moduleID) const
{
    return instances_.contains(moduleID);
}

std::shared_ptr<TarrowModule> TarrowModuleRegistry::module(const std::string& moduleID)
{
    if (const auto held = instances_.find(moduleID); held != instances_.end()) {
        return held->second;
    }
    const Registration* found = registration(moduleID);
    if (!found) {
        return nullptr;
    }
    std::shared_ptr<TarrowModuleContext> context =
        TarrowModuleContext::makeDefault(found->descriptor, presentationPinning_, filePicker_);
    // Both maps are filled only after the factory returns, so a factory that throws leaves nothing
    // held and the next call tries again.
    std::shared_ptr<TarrowModule> instance = found->factory(context);
    contexts_[moduleID] = std::move(context);
    instances_[moduleID] = instance;
    return instance;
}

std::shared_ptr<TarrowModuleContext> TarrowModuleRegistry::context(const std::string& moduleID)
{
    // Building comes first because module() is what fills `contexts_`.
    if (!module(moduleID)) {
        return nullptr;
    }
    const auto held = contexts_.find(moduleID);
    return held != contexts_.end() ? held->second : nullptr;
}

void TarrowModuleRegistry::unload(const std::string& moduleID)
{
    // The instance goes first, so its context is still there if this was the last reference. An
    // instance that someone else still holds lives on, and a later module() call builds a second
    // one beside it.
    instances_.erase(moduleID);
    contexts_.erase(moduleID);
}
