/*
 * Binds libheif at run time, so HEIF support is optional: load gives a table of its functions, or
 * null when the library or a function cannot be found. Callers must check for null before using
 * the table. mayHold is a cheap test on the bytes that doesn't need the library.
 */
#include "Services/HeifLibrary.h"

#include "Support/LoadedLibrary.h"

#include <QtGlobal>

#include <string>

namespace {

// Uses one name both as the symbol to look up and as the member to fill, so members must be
// spelled exactly like libheif's functions.
#define ORVANE_FIND_HEIF_FUNCTION(name) library.find(#name, functions.name, failure)

// Stops at the first function not found, leaving later members unfilled; the table is usable only
// when this returns true.
bool findAll(const DynamicLibrary& library, HeifLibrary& functions, std::string& failure)
{
    return ORVANE_FIND_HEIF_FUNCTION(heif_check_filetype) && ORVANE_FIND_HEIF_FUNCTION(heif_get_file_mime_type)
           && ORVANE_FIND_HEIF_FUNCTION(heif_context_alloc) && ORVANE_FIND_HEIF_FUNCTION(heif_context_free)
           && ORVANE_FIND_HEIF_FUNCTION(heif_context_read_from_memory_without_copy)
           && ORVANE_FIND_HEIF_FUNCTION(heif_context_get_primary_image_handle)
           && ORVANE_FIND_HEIF_FUNCTION(heif_context_set_maximum_image_size_limit)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_handle_get_width)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_handle_get_height)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_handle_get_ispe_width)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_handle_get_ispe_height)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_handle_has_alpha_channel)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_handle_release)
           && ORVANE_FIND_HEIF_FUNCTION(heif_decoding_options_alloc)
           && ORVANE_FIND_HEIF_FUNCTION(heif_decoding_options_free) && ORVANE_FIND_HEIF_FUNCTION(heif_decode_image)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_get_plane_readonly)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_get_width) && ORVANE_FIND_HEIF_FUNCTION(heif_image_get_height)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_is_premultiplied_alpha)
           && ORVANE_FIND_HEIF_FUNCTION(heif_image_release);
}

#undef ORVANE_FIND_HEIF_FUNCTION

} // namespace

const HeifLibrary* HeifLibrary::load()
{
    // Initialised once, even with several threads calling. A null result is kept too, so a failure
    // is logged once and not retried.
    static const HeifLibrary* const found = [] {
        const auto& heif = LoadedLibrary<HeifLibrary>::once(ORVANE_LIBHEIF_SONAME, findAll);
        if (heif.found == nullptr) {
            qWarning("HEIF images cannot be read: %s", heif.failure.c_str());
        }
        return heif.found;
    }();
    return found;
}

bool HeifLibrary::mayHold(std::string_view bytes)
{
    // The length is tested first because substr throws when its start lies past the end. An ISO
    // media file starts with a four-byte box size, then "ftyp", then a four-byte brand, twelve
    // bytes in all. The brand is not examined, so an MP4 video passes as well.
    return bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp";
}
