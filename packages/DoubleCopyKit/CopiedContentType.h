#pragma once

#include "Support/RawValue.h"

#include <array>
#include <string_view>

// The kind of copied content.
enum class CopiedContentType { text, link, phoneNumber, email, image };

template <>
struct EnumCases<CopiedContentType> {
    static constexpr std::array values{CopiedContentType::text, CopiedContentType::link, CopiedContentType::phoneNumber,
                                       CopiedContentType::email, CopiedContentType::image};
};

constexpr std::string_view rawValue(CopiedContentType type)
{
    switch (type) {
    case CopiedContentType::text: return "text";
    case CopiedContentType::link: return "link";
    case CopiedContentType::phoneNumber: return "phoneNumber";
    case CopiedContentType::email: return "email";
    case CopiedContentType::image: return "image";
    }
    return {};
}

constexpr std::string_view displayName(CopiedContentType type)
{
    switch (type) {
    case CopiedContentType::text: return "Text";
    case CopiedContentType::link: return "Link";
    case CopiedContentType::phoneNumber: return "Phone number";
    case CopiedContentType::email: return "Email";
    case CopiedContentType::image: return "Image";
    }
    return {};
}
