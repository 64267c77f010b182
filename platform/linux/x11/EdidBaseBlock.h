#pragma once

#include <QByteArray>

#include <optional>
#include <string>

// The first 128 bytes a display reports about itself (its EDID): maker, model, serial number
// and the descriptors that may carry its product name.
class EdidBaseBlock {
public:
    static constexpr int size = 128;

    // None unless `data` holds at least a whole base block that starts with the EDID header;
    // what follows the base block (extension blocks) is left out.
    static std::optional<EdidBaseBlock> parse(const QByteArray& data);

    const QByteArray& bytes() const { return bytes_; }
    // The text of the product-name descriptor, without its line end and padding; empty when
    // the block has none.
    std::string productName() const;

private:
    explicit EdidBaseBlock(QByteArray bytes) : bytes_(std::move(bytes)) {}

    QByteArray bytes_;
};
