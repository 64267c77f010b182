#pragma once

#include <cstdlib>
#include <memory>

// A reply, or anything else xcb allocated, freed with std::free when it goes.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> ownedXcbReply(Reply* reply)
{
    return XcbReply<Reply>(reply, &std::free);
}
