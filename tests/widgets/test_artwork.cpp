// The pictures drawn in code: tool glyph strips and their icons, the program icon, the
// cleaner's pictures, and the About window's JPEG resources.
#include "platform/Artwork.h"
#include "platform/Jpeg.h"

#include <QFile>
#include <QPixmap>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

// Called from AboutPicture's SetUpTestSuite, so the ':/' paths can be opened by the time those
// tests run.
static void registerPictures()
{
    // The resources live in a static library: nothing pulls them in unless asked.
    Q_INIT_RESOURCE(resources);
}

namespace {

using platform::Glyph;

// Every glyph the loop tests and the parameterized strip test cover; glyphName indexes its table
// by the enum's int value, so that table follows the enum's order.
const Glyph AllGlyphs[] = {Glyph::Play,       Glyph::Stop,      Glyph::Floppy,  Glyph::Watch,
                           Glyph::HandPencil, Glyph::HandSheet, Glyph::Network, Glyph::Computer,
                           Glyph::RunningOut, Glyph::ListArrow};

// ARGB32 makes pixel() return alpha the same way whatever format the source image had.
QImage argb(const QImage& img) { return img.convertToFormat(QImage::Format_ARGB32); }

// Counts only fully opaque pixels; partly transparent ones are left out.
int opaquePixels(const QImage& img)
{
    const QImage a = argb(img);
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qAlpha(a.pixel(x, y)) == 255;
    return n;
}

class GlyphStrip : public ::testing::TestWithParam<Glyph> {};

TEST_P(GlyphStrip, HoldsAPictureAndAGreyTwinOnOneTransparentColour)
{
    // A strip is 32 by 16: the normal picture in the left half and its disabled twin in the right
    // half.
    const QImage strip = argb(platform::glyphStrip(GetParam()));
    ASSERT_EQ(strip.size(), QSize(32, 16));
    const QImage normal = strip.copy(0, 0, 16, 16);
    const QImage disabled = strip.copy(16, 0, 16, 16);
    EXPECT_NE(normal, disabled);

    // Both halves stand on the colour of the strip's bottom-left pixel, or the disabled
    // button would show a coloured square.
    const QRgb key = strip.pixel(0, 15);
    EXPECT_EQ(disabled.pixel(0, 15), key);
    // Counts normal-half pixels that differ from the key: with 256 pixels this must be more than
    // 32 and fewer than 256.
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            drawn += normal.pixel(x, y) != key;
            const QRgb c = disabled.pixel(x, y);
            if (c != key) {
                // Every drawn pixel of the twin must be grey, with equal red, green and blue.
                EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
                    << "coloured pixel in the disabled twin at " << x << "," << y;
            }
        }
    EXPECT_GT(drawn, 16 * 16 / 8) << "the picture is almost empty";
    EXPECT_LT(drawn, 16 * 16) << "the picture has no transparent background";
}

std::string glyphName(const ::testing::TestParamInfo<Glyph>& info)
{
    const char* const names[] = {"Play",      "Stop",    "Floppy",   "Watch",      "HandPencil",
                                 "HandSheet", "Network", "Computer", "RunningOut", "ListArrow"};
    // Gives parameter names such as Floppy as test suffixes in place of numeric indexes.
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(AllGlyphs, GlyphStrip, ::testing::ValuesIn(AllGlyphs), glyphName);

TEST(Artwork, EveryGlyphHasAPictureOfItsOwn)
{
    // Compares the raw bytes of each ARGB32 strip; insert reports false when the same bytes were
    // already seen.
    std::set<QByteArray> seen;
    for (Glyph g : AllGlyphs) {
        const QImage strip = argb(platform::glyphStrip(g));
        const QByteArray bytes(reinterpret_cast<const char*>(strip.constBits()), strip.sizeInBytes());
        // The glyph's int value is printed, since its name is not at hand here.
        EXPECT_TRUE(seen.insert(bytes).second) << "glyph " << int(g) << " repeats another";
    }
}

TEST(Artwork, IconFromStripClearsOnlyTheCornerColourAndSplitsTheHalves)
{
    // A corner colour other than the glyphs' own, and a near miss that must stay.
    const QRgb key = qRgb(0, 128, 128);
    // Differs from the key by one in blue, so only an exact match to the key may be cleared.
    const QRgb nearKey = qRgb(0, 128, 129);
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(key);
    strip.setPixel(3, 4, qRgb(255, 0, 0));
    strip.setPixel(5, 6, nearKey);
    // (20, 4) in the strip is (4, 4) of the disabled half, and (31, 0) is its top-right corner
    // (15, 0).
    strip.setPixel(20, 4, qRgb(128, 128, 128));
    strip.setPixel(31, 0, qRgb(255, 255, 255));

    // The key is the bottom-left pixel, which is key-coloured because the whole strip was filled
    // with it.
    const QIcon icon = platform::iconFromStrip(strip);
    const QImage normal = argb(icon.pixmap(16, 16, QIcon::Normal).toImage());
    const QImage disabled = argb(icon.pixmap(16, 16, QIcon::Disabled).toImage());
    ASSERT_EQ(normal.size(), QSize(16, 16));
    ASSERT_EQ(disabled.size(), QSize(16, 16));

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Offset 0 reads the normal half from the strip, and offset 16 reads the disabled
            // half.
            for (const auto& [half, offset] : {std::pair{&normal, 0}, std::pair{&disabled, 16}}) {
                const QRgb source = strip.pixel(x + offset, y);
                const QRgb shown = half->pixel(x, y);
                // Key pixels must become fully transparent, and every other pixel must be kept
                // exactly, opaque alpha included, since the strip is RGB32.
                if (source == key)
                    EXPECT_EQ(qAlpha(shown), 0) << x + offset << "," << y;
                else
                    EXPECT_EQ(shown, source) << x + offset << "," << y;
            }
        }
}

TEST(Artwork, GlyphIconDisabledModeShowsTheTwin)
{
    const QImage strip = argb(platform::glyphStrip(Glyph::Floppy));
    const QIcon icon = platform::glyphIcon(Glyph::Floppy);
    const QImage disabled = argb(icon.pixmap(16, 16, QIcon::Disabled).toImage());
    // The key is taken as the bottom-left pixel, as in the strip test.
    const QRgb key = strip.pixel(0, 15);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb twin = strip.pixel(16 + x, y);
            // Key pixels must come out as all-zero transparent black, and the twin's other pixels
            // exactly as drawn.
            EXPECT_EQ(disabled.pixel(x, y), twin == key ? qRgba(0, 0, 0, 0) : twin) << x << "," << y;
        }
}

TEST(Artwork, ProgramAndCleanerIconsComeInTheirSizes)
{
    const QIcon program = platform::programIcon();
    const QList<QSize> sizes = program.availableSizes();
    // Both the 16 and 32 sizes must be present and more than a quarter opaque, with a transparent
    // bottom-left corner.
    for (int side : {16, 32}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(sizes.contains(QSize(side, side)));
        const QImage img = argb(program.pixmap(side, side).toImage());
        ASSERT_EQ(img.size(), QSize(side, side));
        // Drawn on a transparent ground: the tray shows it over any panel colour.
        EXPECT_GT(opaquePixels(img), side * side / 4);
        EXPECT_EQ(qAlpha(img.pixel(0, side - 1)), 0);
    }

    const QIcon cleaner = platform::cleanerIcon();
    EXPECT_TRUE(cleaner.availableSizes().contains(QSize(32, 32)));
    const QImage bolt = argb(cleaner.pixmap(32, 32).toImage());
    // The cleaner icon's top-left corner, unlike the program icon's corner, is opaque black.
    EXPECT_EQ(bolt.pixel(0, 0), qRgb(0, 0, 0));
    const QImage button = platform::cleanerButtonImage();
    EXPECT_EQ(button.size(), QSize(32, 32));
    EXPECT_GT(opaquePixels(button), 32 * 32 / 4);
}

// A resource path and the size its decoded image must have; the sizes match the picture labels
// checked in the About window test.
struct Picture {
    const char* path;
    QSize size;
};

class AboutPicture : public ::testing::TestWithParam<Picture> {
protected:
    static void SetUpTestSuite() { registerPictures(); }
};

TEST_P(AboutPicture, IsAJpegOfItsSizeThatLibjpegDecodes)
{
    QFile file(QString::fromLatin1(GetParam().path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().path;
    const QByteArray bytes = file.readAll();
    // Two bytes are needed to check the JPEG start-of-image marker, 0xFF 0xD8.
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    // Decoded with platform::decodeJpeg rather than QImage, so this checks the program's own
    // decoding path.
    const QImage img = platform::decodeJpeg(bytes);
    EXPECT_EQ(img.size(), GetParam().size);
}

// The two resource pictures for the About window, named Emblem and Banner by their index.
INSTANTIATE_TEST_SUITE_P(Resources, AboutPicture,
                         ::testing::Values(Picture{":/about_emblem.jpg", QSize(66, 46)},
                                           Picture{":/about_banner.jpg", QSize(188, 18)}),
                         [](const ::testing::TestParamInfo<Picture>& info) {
                             return std::string(info.index == 0 ? "Emblem" : "Banner");
                         });

} // namespace
