#pragma once

#include <libheif/heif.h>

#include <string_view>

// The functions of libheif the image source reads HEIF files with. The library, and the
// codecs it brings, are loaded when the first file that may be HEIF is read rather than when
// the program starts: most sessions never read one. Thread-safe.
struct HeifLibrary {
    // libheif, loaded at the first call; null when it cannot be loaded (HEIF files are then
    // read as no format at all).
    static const HeifLibrary* load();

    // Whether bytes could be a HEIF file, decided without libheif: such files, as every ISO
    // base media file, start with a box of type "ftyp".
    static bool mayHold(std::string_view bytes);

    decltype(&::heif_check_filetype) heif_check_filetype = nullptr;
    decltype(&::heif_get_file_mime_type) heif_get_file_mime_type = nullptr;
    decltype(&::heif_context_alloc) heif_context_alloc = nullptr;
    decltype(&::heif_context_free) heif_context_free = nullptr;
    decltype(&::heif_context_read_from_memory_without_copy) heif_context_read_from_memory_without_copy = nullptr;
    decltype(&::heif_context_get_primary_image_handle) heif_context_get_primary_image_handle = nullptr;
    decltype(&::heif_context_set_maximum_image_size_limit) heif_context_set_maximum_image_size_limit = nullptr;
    decltype(&::heif_image_handle_get_width) heif_image_handle_get_width = nullptr;
    decltype(&::heif_image_handle_get_height) heif_image_handle_get_height = nullptr;
    decltype(&::heif_image_handle_get_ispe_width) heif_image_handle_get_ispe_width = nullptr;
    decltype(&::heif_image_handle_get_ispe_height) heif_image_handle_get_ispe_height = nullptr;
    decltype(&::heif_image_handle_has_alpha_channel) heif_image_handle_has_alpha_channel = nullptr;
    decltype(&::heif_image_handle_release) heif_image_handle_release = nullptr;
    decltype(&::heif_decoding_options_alloc) heif_decoding_options_alloc = nullptr;
    decltype(&::heif_decoding_options_free) heif_decoding_options_free = nullptr;
    decltype(&::heif_decode_image) heif_decode_image = nullptr;
    decltype(&::heif_image_get_plane_readonly) heif_image_get_plane_readonly = nullptr;
    decltype(&::heif_image_get_width) heif_image_get_width = nullptr;
    decltype(&::heif_image_get_height) heif_image_get_height = nullptr;
    decltype(&::heif_image_is_premultiplied_alpha) heif_image_is_premultiplied_alpha = nullptr;
    decltype(&::heif_image_release) heif_image_release = nullptr;
};
