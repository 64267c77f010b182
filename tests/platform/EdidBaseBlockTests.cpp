/*
 * Checks which bytes are accepted as an EDID base block and how the monitor's name is read from
 * its 18-byte descriptors. The helpers put other descriptors into a valid fixture, so each case
 * differs from it only at the given offsets.
 */
#include "linux/x11/EdidBaseBlock.h"

#include "EdidFixture.h"

#include <gtest/gtest.h>

namespace {

// The fixture with 18-byte descriptors replaced, by offset.
QByteArray withDescriptors(std::initializer_list<std::pair<int, QByteArray>> descriptors)
{
    QByteArray edid = edidFixture();
    for (const auto& [offset, descriptor] : descriptors) {
        // Short descriptors are padded with blanks and long ones cut, so exactly 18 bytes replace
        // 18 and nothing behind them moves.
        edid.replace(offset, 18, descriptor.leftJustified(18, ' ', true));
    }
    return edid;
}

QByteArray withDescriptor(int offset, const QByteArray& descriptor)
{
    return withDescriptors({{offset, descriptor}});
}

QByteArray nameDescriptor(const QByteArray& text)
{
    // The length is given because the prefix contains zero bytes, at which a plain C string would
    // end. Its 5 bytes leave 13 of the 18 for the text.
    return QByteArray("\x00\x00\x00\xfc\x00", 5) + text;
}

TEST(EdidBaseBlockTests, OnlyAWholeBlockWithTheHeaderIsAnEdid)
{
    const QByteArray edid = edidFixture();
    EXPECT_TRUE(EdidBaseBlock::parse(edid));
    // One byte short of the 128 that make up the base block.
    EXPECT_FALSE(EdidBaseBlock::parse(edid.left(127)));
    EXPECT_FALSE(EdidBaseBlock::parse(QByteArray()));
    QByteArray badHeader = edid;
    // Changes the last of the eight header bytes, so a check of only the first few would not
    // notice.
    badHeader[7] = '\x01';
    EXPECT_FALSE(EdidBaseBlock::parse(badHeader));

    // Extension blocks are not part of the identity: a monitor that sends them reads the same.
    const auto withExtension = EdidBaseBlock::parse(edid + QByteArray(128, '\x02'));
    ASSERT_TRUE(withExtension);
    EXPECT_EQ(withExtension->bytes(), edid);
}

TEST(EdidBaseBlockTests, ProductNameComesFromItsDescriptor)
{
    struct Case {
        const char* name;
        QByteArray edid;
        std::string expected;
    };
    // The fixture's name is gone once offset 72 is replaced, which is why the case with a name at
    // 108 also overwrites 72. A newline ends the name, and 13 characters fill the field without
    // one. The timing descriptor has the name's tag byte but does not begin with zeros, so it is
    // no name. The Latin-1 byte E9 comes out as the two UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"fixture (third descriptor)", edidFixture(), "ORVANE 27Q"},
        {"first descriptor, all 13 characters", withDescriptor(54, nameDescriptor("ABCDEFGHIJKLM")), "ABCDEFGHIJKLM"},
        {"last descriptor, padded",
         withDescriptors({{72, QByteArray("\x00\x00\x00\x10\x00", 5)}, {108, nameDescriptor("Panel\n")}}), "Panel"},
        {"no name descriptor", withDescriptor(72, QByteArray("\x00\x00\x00\xfe\x00Other\n", 11)), ""},
        {"a timing descriptor with the tag byte", withDescriptor(72, QByteArray("\x01\x00\x00\xfc\x00Timing\n", 12)),
         ""},
        {"Latin-1 text",
         withDescriptor(72, nameDescriptor("B\xe9"
                                           "ta\n")),
         "B\xc3\xa9ta"},
    };
    for (const Case& each : cases) {
        const auto edid = EdidBaseBlock::parse(each.edid);
        ASSERT_TRUE(edid) << each.name;
        EXPECT_EQ(edid->productName(), each.expected) << each.name;
    }
}

} // namespace
