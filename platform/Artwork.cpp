/*
 * Builds the program's small pictures in code. Glyphs are 16 x 16 letter maps that fromPixelMap
 * turns into colours, with '.' and any unknown letter becoming the magenta key. glyphStrip puts
 * each glyph beside its disabled twin in a 32 x 16 strip, and iconFromStrip turns the key colour
 * transparent and splits the strip into a Normal and a Disabled pixmap. The program icon and the
 * cleaner pictures are painted with QPainter instead, mostly with antialiasing off so their edges
 * stay hard like the pixel maps.
 */
#include "platform/Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include <array>

namespace platform {

namespace {

// The glyphs' transparent colour: no glyph uses it, so it marks the background only.
const QRgb Key = qRgb(255, 0, 255);

// Pixel maps use the sixteen colours of the classic palette, one letter each; '.' is the
// background. The program icon adds a few shades of its own.
QRgb paletteColour(char c)
{
    switch (c) {
    case 'k': return qRgb(0, 0, 0);
    case 'r': return qRgb(128, 0, 0);
    case 'g': return qRgb(0, 128, 0);
    case 'y': return qRgb(128, 128, 0);
    case 'b': return qRgb(0, 0, 128);
    case 'p': return qRgb(128, 0, 128);
    case 't': return qRgb(0, 128, 128);
    case 's': return qRgb(192, 192, 192);
    case 'd': return qRgb(128, 128, 128);
    case 'R': return qRgb(255, 0, 0);
    case 'G': return qRgb(0, 255, 0);
    case 'Y': return qRgb(255, 255, 0);
    case 'B': return qRgb(0, 0, 255);
    case 'C': return qRgb(0, 255, 255);
    case 'w': return qRgb(255, 255, 255);
    // program icon only
    case 'a': return qRgb(56, 60, 68);    // handset body, charcoal
    case 'A': return qRgb(96, 102, 112);  // its highlight
    case 'l': return qRgb(150, 200, 120); // display, greenish LCD
    case 'L': return qRgb(200, 232, 170); // its highlight
    case 'n': return qRgb(40, 80, 168);   // second handset, blue
    case 'N': return qRgb(96, 140, 220);  // its highlight
    // Any letter not listed above falls through to the key colour, so a typo in a map shows as a
    // transparent pixel rather than a wrong colour.
    default: return Key;
    }
}

using PixelMap = std::array<const char*, 16>;

// Reads exactly 16 characters from each of the 16 rows, so every row string must be at least that
// long. '.' takes the caller's background, every other letter goes through paletteColour.
QImage fromPixelMap(const PixelMap& rows, QRgb background)
{
    // ARGB32 keeps alpha. That matters for handsets16, whose background has alpha 0, while glyphs
    // keep the opaque key until iconFromStrip replaces it.
    QImage img(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const char c = rows[y][x];
            img.setPixel(x, y, c == '.' ? background : paletteColour(c));
        }
    return img;
}

// A 12 x 12 bevelled frame around a 10 x 10 picture, as the two media buttons share.
PixelMap framed(const std::array<const char*, 10>& inside, std::array<std::array<char, 17>, 16>& store)
{
    auto put = [&](int y, const char* s) {
        for (int x = 0; x < 16; ++x)
            store[y][x] = s[x];
        store[y][16] = '\0';
    };
    put(0, "................");
    put(1, ".kkkkkkkkkkkkkk.");
    put(2, ".kwwwwwwwwwwwdk.");
    for (int i = 0; i < 10; ++i) {
        // Columns 3 to 12 of this template take the 10 inside characters. The 'w' at column 2 and
        // 'd' at column 13, with the white top row and dark bottom row, give a light top-left and
        // dark bottom-right bevel.
        char row[17] = ".kw..........dk.";
        for (int x = 0; x < 10; ++x)
            row[3 + x] = inside[i][x];
        put(3 + i, row);
    }
    put(13, ".kwdddddddddddk.");
    put(14, ".kkkkkkkkkkkkkk.");
    put(15, "................");
    PixelMap rows{};
    for (int y = 0; y < 16; ++y)
        rows[y] = store[y].data();
    return rows;
}

QImage framedGlyph(const std::array<const char*, 10>& inside)
{
    // store sits in this frame so the pointers framed returns stay valid until fromPixelMap has
    // read them.
    std::array<std::array<char, 17>, 16> store{};
    return fromPixelMap(framed(inside, store), Key);
}

QImage normalGlyph(Glyph glyph)
{
    switch (glyph) {
    case Glyph::Play:
        return framedGlyph({
            "ssssssssss",
            "ssgsssssss",
            "ssgGgsssss",
            "ssgGGGgsss",
            "ssgGGGGGgs",
            "ssgGGGGGgs",
            "ssgGGGgsss",
            "ssgGgsssss",
            "ssgsssssss",
            "ssssssssss",
        });
    case Glyph::Stop:
        return framedGlyph({
            "ssssssssss",
            "ssssssssss",
            "ssrrrrrrss",
            "ssrRRRRrss",
            "ssrRRRRrss",
            "ssrRRRRrss",
            "ssrRRRRrss",
            "ssrrrrrrss",
            "ssssssssss",
            "ssssssssss",
        });
    case Glyph::Floppy:
        return fromPixelMap({
            "................",
            ".kkkkkkkkkkkkkk.",
            ".kbkwwwwwwwwkbk.",
            ".kbkwwwwwwwwkbk.",
            ".kbkwddddddwkbk.",
            ".kbkwwwwwwwwkbk.",
            ".kbkwddddddwkbk.",
            ".kbkwwwwwwwwkbk.",
            ".kbbkkkkkkkkbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbbssssssssbbk.",
            ".kbbsddsssssbbk.",
            ".kbbsddsssssbbk.",
            ".kkkkkkkkkkkkkk.",
            "................",
        }, Key);
    case Glyph::Watch:
        return fromPixelMap({
            ".....kkkkk......",
            ".....krrrk......",
            ".....krrrk......",
            "....kkkkkkk.....",
            "...kYYYYYYYk....",
            "..kYwwwRwwwYk...",
            "..kYwwwkwwwYk...",
            "..kYRwwkwwRYkk..",
            "..kYwwwkkkwYkk..",
            "..kYwwwwwwwYk...",
            "..kYwwwRwwwYk...",
            "...kYYYYYYYk....",
            "....kkkkkkk.....",
            ".....krrrk......",
            ".....krrrk......",
            ".....kkkkk......",
        }, Key);
    case Glyph::HandPencil:
        return fromPixelMap({
            ".............kk.",
            "............kRRk",
            "...........ksssk",
            "..........kYYyk.",
            ".........kYYyk..",
            "........kYYyk...",
            ".......kYYykkkk.",
            "......kYYykwwwwk",
            "....kkkkkkwwwwsk",
            "...kwwwwwwkwwwsk",
            "...kwwwwwwwkwssk",
            "..kYkkkkkwwwwssk",
            ".kyk....kssssk..",
            ".kk......kkkk...",
            "..BB.B.BB.......",
            "................",
        }, Key);
    case Glyph::HandSheet:
        return fromPixelMap({
            ".kkkkkkkk.......",
            ".kwwwwwwkk......",
            ".kwbbbbwkwk.....",
            ".kwwwwwwkkkk....",
            ".kwbbbbbbbwk....",
            ".kwwwwwwwwwk....",
            ".kwbbbbbbbwkkk..",
            ".kwwwwwwwwwkwsk.",
            ".kwbbbbbbbwkwsk.",
            ".kwwwwwwkkkkwsk.",
            ".kwbbbbkwwwkwskk",
            ".kwwwwwkwwwwwwsk",
            ".kkkkkkkkwwwwssk",
            "........ksssssk.",
            ".........kkkkk..",
            "................",
        }, Key);
    case Glyph::Network:
        return fromPixelMap({
            "kkkkkkkk........",
            "kssssssk........",
            "ksCCttsk........",
            "ksCtttsk........",
            "ksttttsk........",
            "kssssssk........",
            "kkkkkkkk........",
            "...kk...kkkkkkkk",
            ".kkkkkk.kssssssk",
            "...R....ksCCttsk",
            "...RRRRRksCtttsk",
            "........ksttttsk",
            "........kssssssk",
            "........kkkkkkkk",
            "...........kk...",
            ".........kkkkkk.",
        }, Key);
    case Glyph::Computer:
        return fromPixelMap({
            "..kkkkkkkkkkkk..",
            "..kssssssssssk..",
            "..kskkkkkkkksk..",
            "..kskCCttttksk..",
            "..kskCtttttksk..",
            "..kskttttttksk..",
            "..kskttttttksk..",
            "..kskkkkkkkksk..",
            "..kssssssssssk..",
            "..kkkkkkkkkkkk..",
            "......kddk......",
            ".kkkkkkkkkkkkkk.",
            ".kssssssssssssk.",
            ".kskkkksssssGsk.",
            ".kddddddddddddk.",
            ".kkkkkkkkkkkkkk.",
        }, Key);
    case Glyph::RunningOut:
        return fromPixelMap({
            "................",
            ".rrrrrrr...gg...",
            ".rbbbbbr...gg...",
            ".rbbbbbr.gggg...",
            ".rbbbbbrg.gg.g..",
            ".rbbbbbg..gg..g.",
            ".rbbbbbr.gg.....",
            ".rbbbbbr.gg.....",
            ".rbbbbbr.ggg....",
            ".rbbbbbrg...g...",
            ".rbbbbbg.....g..",
            ".rbbbbgr.....g..",
            ".rbbbgbr.....gg.",
            ".rbbgbbr........",
            ".rrrrrrr........",
            "................",
        }, Key);
    case Glyph::ListArrow:
        return fromPixelMap({
            ".kkkkkkkkkk.....",
            ".kwwwwwwwwk.....",
            ".kwbwkkkkwk.....",
            ".kwwwwwwwwk.....",
            ".kwbwkkkkwk.....",
            ".kwwwwwwwwk.....",
            ".kwbwkkkkwk.....",
            ".kwwwwwwwwkR....",
            ".kwbwkkkkwkRR...",
            ".kwwwwRRRRRRRR..",
            ".kwbwwRRRRRRRRR.",
            ".kwwwwRRRRRRRR..",
            ".kwbwkkkkwkRR...",
            ".kwwwwwwwwkR....",
            ".kkkkkkkkkk.....",
            "................",
        }, Key);
    }
    return fromPixelMap({}, Key);
}

// The disabled look of the old toolkits: the picture's dark ink in grey with a white
// highlight one pixel down and to the right; light areas drop out.
QImage disabledTwin(const QImage& normal)
{
    // The twin starts as all key colour, so anything not drawn below ends up transparent.
    QImage twin(normal.size(), QImage::Format_ARGB32);
    twin.fill(Key);
    const auto ink = [&](int x, int y) {
        const QRgb c = normal.pixel(x, y);
        // qGray weighs red, green and blue as 11, 16 and 5 over 32. Yellow (255,255,0) gives 215
        // and drops out; red (255,0,0) gives 87 and navy (0,0,128) gives 20, so both count as ink;
        // silver (192) and white drop out too.
        return c != Key && qGray(c) < 160;
    };
    // The white pass runs first, and the grey pass then overwrites it wherever ink lies next to
    // ink. The white therefore shows only along the lower-right edges of the dark shapes. The
    // bounds check stops the shifted pixel at the image's last row and column.
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (ink(x, y) && x + 1 < twin.width() && y + 1 < twin.height())
                twin.setPixel(x + 1, y + 1, qRgb(255, 255, 255));
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (ink(x, y))
                twin.setPixel(x, y, qRgb(128, 128, 128));
    return twin;
}

// A fully transparent canvas for QPainter to draw on; the 32 pixel program icon starts from it.
QImage transparentIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Uses a zero-alpha background instead of the key colour because programIcon takes this image
// directly, without passing it through iconFromStrip.
QImage handsets16()
{
    return fromPixelMap({
        "......k.........",
        "......k.....k...",
        "..kkkkk.....k...",
        ".kAaaaak..kkkkk.",
        ".kalllak.kNnnnnk",
        ".kaLllak.knLllnk",
        ".kalllak.knlllnk",
        ".kaaaaak.knlllnk",
        ".kasasak.knnnnnk",
        ".kaaaaak.knwnwnk",
        ".kasasak.knnnnnk",
        ".kaaaaak.knwnwnk",
        ".kasasak.knnnnnk",
        "..kkkkk..knwnwnk",
        ".........knnnnnk",
        "..........kkkkk.",
    }, qRgba(0, 0, 0, 0));
}

// A candy-bar handset: body, display, earpiece and a keypad of three by four keys.
void drawHandset(QPainter& p, const QRect& body, QColor shell, QColor light, QColor keys)
{
    // Outline and rounded shell first; the features below are drawn on top of it.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(shell);
    p.drawRoundedRect(body, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    // A one pixel highlight strip down the inside of the body's left edge, stopping short of the
    // bottom.
    p.drawRect(body.left() + 2, body.top() + 2, 1, body.height() - 5);
    // The display is 7 pixels tall, inset 3 pixels from the left and 5 from the top.
    const QRect display(body.left() + 3, body.top() + 5, body.width() - 5, 7);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(150, 200, 120));
    p.drawRect(display);
    p.setPen(QColor(200, 232, 170));
    p.drawLine(display.left() + 1, display.top() + 1, display.right() - 1, display.top() + 1);
    p.setPen(QColor(0, 0, 0));
    // The earpiece is a 5 pixel black line centred across the top, just under the display's upper
    // edge.
    p.drawLine(body.center().x() - 2, body.top() + 3, body.center().x() + 2, body.top() + 3);
    p.setPen(Qt::NoPen);
    p.setBrush(keys);
    // Three keys of 2 pixels at a 3 pixel pitch span 8 pixels, centred in the body. For the left
    // handset (x 1, width 14): left = 1 + 3 + 1 = 5. Its display runs from y 8 to 14, so the key
    // rows start at 17, 20, 23 and 26, ending at 27 inside a body whose bottom is 28.
    const int left = body.left() + (body.width() - 8) / 2 + 1;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(left + col * 3, display.bottom() + 3 + row * 3, 2, 2);
}

QImage handsets32()
{
    QImage img = transparentIcon(32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Antennas first, so the bodies cover their feet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(11, 0, 2, 5);
    p.drawRect(26, 3, 2, 5);
    // The charcoal handset on the left has grey keys. The blue one on the right starts three
    // pixels lower and has white keys.
    drawHandset(p, QRect(1, 3, 14, 26), QColor(56, 60, 68), QColor(96, 102, 112), QColor(192, 192, 192));
    drawHandset(p, QRect(16, 6, 14, 25), QColor(40, 80, 168), QColor(96, 140, 220), QColor(255, 255, 255));
    return img;
}

} // namespace

QImage glyphStrip(Glyph glyph)
{
    const QImage normal = normalGlyph(glyph);
    // Exactly two 16 x 16 images wide: the normal glyph on the left, the disabled one on the
    // right.
    QImage strip(32, 16, QImage::Format_ARGB32);
    QPainter p(&strip);
    // Source mode copies pixels as they are, key colour included, instead of blending. The two
    // images cover the whole strip, so its uninitialised contents never show.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, normal);
    p.drawImage(16, 0, disabledTwin(normal));
    return strip;
}

QIcon iconFromStrip(const QImage& strip)
{
    QImage img = strip.convertToFormat(QImage::Format_ARGB32);
    // The transparent colour is read from the bottom-left pixel. Each map here leaves that pixel
    // as '.', so it is the key colour, and every pixel of that colour, in both halves, is cleared.
    const QRgb transparent = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == transparent)
                img.setPixel(x, y, qRgba(0, 0, 0, 0));
    // The left half becomes the Normal pixmap and the right half the Disabled one, so QIcon shows
    // the twin on a disabled button instead of greying the picture itself.
    const int half = img.width() / 2;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img.copy(0, 0, half, img.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(img.copy(half, 0, half, img.height())), QIcon::Disabled);
    return icon;
}

QIcon glyphIcon(Glyph glyph) { return iconFromStrip(glyphStrip(glyph)); }

QIcon programIcon()
{
    QIcon icon;
    // Adding both the 16 and 32 pixel images lets the system pick the size it needs for title bars
    // and task lists.
    icon.addPixmap(QPixmap::fromImage(handsets16()));
    icon.addPixmap(QPixmap::fromImage(handsets32()));
    return icon;
}

QIcon cleanerIcon()
{
    // Sixteen colours, no smoothing.
    QImage img(32, 32, QImage::Format_ARGB32);
    // Unlike the other pictures, this icon keeps an opaque black background.
    img.fill(QColor(0, 0, 0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The bolt polygon zigzags from its top edge at y 1 down to its point at (9, 31).
    const QPolygon bolt({QPoint(17, 1), QPoint(25, 1), QPoint(18, 12), QPoint(25, 12), QPoint(9, 31),
                         QPoint(14, 17), QPoint(7, 17)});
    p.setPen(QColor(128, 128, 0));
    p.setBrush(QColor(255, 255, 0));
    p.drawPolygon(bolt);
    p.setPen(QColor(255, 255, 255));
    // A white highlight along the bolt's upper-left edge.
    p.drawLine(17, 2, 9, 16);
    // Painting is finished before the image is turned into a pixmap, so the pixmap holds the whole
    // drawing.
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

QImage cleanerButtonImage()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The page: a browser window's title bar over white text lines.
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(1, 2, 25, 24);
    // A dark blue title bar across the top of the page, with a small grey box at its right end.
    p.fillRect(2, 3, 24, 4, QColor(0, 0, 160));
    p.fillRect(22, 4, 3, 2, QColor(192, 192, 192));
    // A blue picture block, with three grey text lines beside it.
    p.fillRect(4, 9, 9, 6, QColor(90, 150, 220));
    for (int y : {9, 11, 13})
        p.fillRect(15, y, 9, 1, QColor(128, 128, 128));
    // A blue link line under the picture, then grey text lines below it.
    p.fillRect(4, 17, 12, 1, QColor(0, 0, 255));
    for (int y : {20, 23})
        p.fillRect(4, y, 12, 1, QColor(128, 128, 128));
    // The warning triangle over the page's lower right corner.
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath triangle;
    triangle.moveTo(22.5, 12.5);
    triangle.lineTo(31.5, 30.5);
    triangle.lineTo(13.5, 30.5);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(210, 0, 0), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 220, 0));
    p.drawPath(triangle);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The exclamation mark's bar and dot are filled rectangles over the triangle's yellow.
    p.fillRect(22, 18, 2, 7, QColor(0, 0, 0));
    p.fillRect(22, 26, 2, 2, QColor(0, 0, 0));
    p.end();
    return img;
}

} // namespace platform
