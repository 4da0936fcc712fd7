// JPEG decoding of the About window's pictures: sizes and colours, and corrupt files
// that raise an error instead of ending the program.
#include "core/Errors.h"
#include "platform/Jpeg.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Four solid quarters: red, green, blue and white.
QImage quarters(int w, int h)
{
    // The right and bottom parts take w - w / 2 and h - h / 2, so odd sizes still fill every
    // pixel. For 33x17 the left quarters are 16 wide and the right 17, the top ones 8 high and the
    // bottom 9.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, QColor(255, 0, 0));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(0, 255, 0));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(0, 0, 255));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(255, 255, 255));
    return image;
}

// The picture is encoded in memory at quality 95. A failed write is recorded as a test failure,
// but the bytes written so far are still returned, so the caller goes on.
QByteArray encode(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Within a few steps: JPEG is lossy.
void expectNear(QRgb actual, QColor expected, const char* where)
{
    // JPEG is lossy, so each channel may be up to 24 steps off the colour painted. A stray value
    // still shows which quarter a sample came from.
    EXPECT_NEAR(qRed(actual), expected.red(), 24) << where;
    EXPECT_NEAR(qGreen(actual), expected.green(), 24) << where;
    EXPECT_NEAR(qBlue(actual), expected.blue(), 24) << where;
}

TEST(Jpeg, DecodesSizeAndColours)
{
    struct Case {
        const char* name;
        QSize size;
        bool progressive;
    } cases[] = {
        {"emblem size", {66, 46}, false},
        {"banner size", {188, 18}, false},
        {"progressive", {66, 46}, true},
        {"odd size", {33, 17}, false},
    };
    for (const auto& c : cases) {
        // Each case is encoded and then decoded again. The picture must keep its exact size, and
        // the middle of each quarter must keep its colour.
        const QImage image = platform::decodeJpeg(encode(quarters(c.size.width(), c.size.height()), c.progressive));
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), c.size) << c.name;
        const int w = c.size.width(), h = c.size.height();
        // Sample each quarter's middle, away from the blurred edges.
        expectNear(image.pixel(w / 4, h / 4), QColor(255, 0, 0), c.name);
        // For 33x17 the samples fall at x 8 and 24 and y 4 and 12. Each of these lies well inside
        // its quarter, away from the 16/17 and 8/9 seams.
        expectNear(image.pixel(3 * w / 4, h / 4), QColor(0, 255, 0), c.name);
        expectNear(image.pixel(w / 4, 3 * h / 4), QColor(0, 0, 255), c.name);
        expectNear(image.pixel(3 * w / 4, 3 * h / 4), QColor(255, 255, 255), c.name);
    }
}

TEST(Jpeg, DecodesAGreyPictureAsGrey)
{
    // A one-channel grey source shows that the decoder copes with a single component. pixel()
    // still hands back a QRgb, so the grey is checked on all three channels.
    QImage grey(20, 10, QImage::Format_Grayscale8);
    grey.fill(QColor(128, 128, 128));
    const QImage image = platform::decodeJpeg(encode(grey));
    ASSERT_EQ(image.size(), QSize(20, 10));
    expectNear(image.pixel(10, 5), QColor(128, 128, 128), "grey");
}

TEST(Jpeg, CorruptOrTruncatedPicturesRaiseAnError)
{
    // A valid baseline picture, used both as the source of the broken cases and for the final
    // check that decoding still works.
    const QByteArray good = encode(quarters(66, 46));
    QByteArray badMarker = good;
    // Bytes 0 and 1 are the start marker and byte 2 opens the next marker. Overwriting byte 3
    // leaves that marker without a valid code.
    badMarker[3] = '\x01'; // the first segment's marker is no marker
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a picture", QByteArray("this is plain text, not a picture")},
        {"start marker only", good.left(2)},
        {"cut in the header", good.left(40)},
        {"cut in the middle", good.left(good.size() / 2)},
        {"end marker missing", good.left(good.size() - 2)},
        {"broken segment", badMarker},
    };
    // Every case must raise EJPEG with a message. A picture that decodes counts as a failure. Any
    // other exception escapes the loop and fails the test.
    for (const auto& c : cases) {
        try {
            const QImage image = platform::decodeJpeg(c.bytes);
            ADD_FAILURE() << c.name << " decoded to " << image.width() << "x" << image.height();
        } catch (const platform::EJPEG& e) {
            EXPECT_FALSE(e.message().empty()) << c.name;
        }
    }
    // The decoder is whole again after the errors.
    EXPECT_EQ(platform::decodeJpeg(good).size(), QSize(66, 46));
}

TEST(Jpeg, LoadsFilesAndReportsAMissingOne)
{
    // The temporary folder and its files are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("emblem.jpg"));
    // This file is written by Qt's own JPEG writer, not by encode, so loadJpeg reads a file from a
    // second encoder.
    ASSERT_TRUE(quarters(66, 46).save(path, "JPG"));
    EXPECT_EQ(platform::loadJpeg(path).size(), QSize(66, 46));

    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    try {
        platform::loadJpeg(missing);
        ADD_FAILURE() << "loaded a missing file";
    } catch (const core::EFOpenError& e) {
        // This message has no final period. The error box of the main window adds one when it
        // shows the same text.
        EXPECT_EQ(e.message(), "Cannot open file " + missing.toStdString());
    }
}

} // namespace
