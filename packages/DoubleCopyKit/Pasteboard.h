#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The clipboard a double-copy monitor watches. Main thread only.
//
// The change count moves by one for every publication (a new owner's content), and
// never for anything else; reads are asynchronous so that a slow or hung owner never
// blocks the caller: each answers within the adapter's own short time limit. Types are
// MIME types (and the X11 target names an owner declares, such as "UTF8_STRING").
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual std::int64_t changeCount() const = 0;
    // The clipboard's name, for diagnostics.
    virtual std::string name() const = 0;

    // The types the current publication declares, in the owner's order; empty when
    // there is no owner or it does not answer.
    virtual QCoro::Task<std::vector<std::string>> types() = 0;
    // The bytes of one type of the current publication; nullopt when the owner refuses,
    // does not answer in time, or there is no owner.
    virtual QCoro::Task<std::optional<std::string>> data(std::string type) = 0;
};
