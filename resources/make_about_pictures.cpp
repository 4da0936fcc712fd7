// Draws the About window's two pictures. Built by nothing; run it by hand when the
// pictures change and commit the JPEG files it writes:
//   g++ -std=c++20 -fPIC resources/make_about_pictures.cpp -o /tmp/make_about_pictures \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_about_pictures resources
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// The panel behind the pictures: JPEG has no transparency, so the edges match it.
const QColor Panel(239, 239, 239);

QPainterPath ellipse(double cx, double cy, double rx, double ry, double degrees)
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), rx, ry);
    QTransform t;
    t.translate(cx, cy);
    t.rotate(degrees);
    return t.map(path);
}

// A leopard's paw on a golden disc with rosettes, and a swoosh that carries the eye right.
QImage emblem()
{
    QImage img(66, 46, QImage::Format_RGB32);
    img.fill(Panel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath swoosh;
    swoosh.moveTo(20, 42);
    swoosh.cubicTo(40, 44, 60, 34, 65, 12);
    swoosh.cubicTo(58, 30, 42, 38, 20, 38);
    swoosh.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 20, 20));
    p.drawPath(swoosh);
    QPainterPath swoosh2;
    swoosh2.moveTo(30, 34);
    swoosh2.cubicTo(44, 33, 56, 26, 61, 8);
    swoosh2.cubicTo(54, 24, 44, 30, 30, 31);
    swoosh2.closeSubpath();
    p.setBrush(QColor(200, 140, 30));
    p.drawPath(swoosh2);

    const QPointF centre(23, 23);
    QRadialGradient gold(centre + QPointF(-6, -7), 26);
    gold.setColorAt(0.0, QColor(255, 226, 130));
    gold.setColorAt(0.6, QColor(236, 168, 48));
    gold.setColorAt(1.0, QColor(176, 104, 16));
    p.setPen(QPen(QColor(60, 30, 8), 1.6));
    p.setBrush(gold);
    p.drawEllipse(centre, 21, 21);

    // Rosettes of the coat near the rim: broken dark rings.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(70, 40, 10), 1.3, Qt::SolidLine, Qt::RoundCap));
    const struct { double x, y, a; } rosettes[] = {
        {9, 14, 20}, {8, 29, 200}, {16, 39, 120}, {33, 39, 60}, {39, 27, 300}, {37, 9, 240}, {23, 5, 150},
    };
    for (const auto& r : rosettes)
        p.drawArc(QRectF(r.x - 2.6, r.y - 2.2, 5.2, 4.4), int(r.a * 16), 250 * 16);

    // The paw: a broad pad and four toes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 22, 8));
    QPainterPath pad;
    pad.moveTo(23, 20.5);
    pad.cubicTo(28, 20.5, 33, 27, 32.5, 31);
    pad.cubicTo(32, 35, 27.5, 34, 23, 33.5);
    pad.cubicTo(18.5, 34, 14, 35, 13.5, 31);
    pad.cubicTo(13, 27, 18, 20.5, 23, 20.5);
    p.drawPath(pad);
    p.drawPath(ellipse(13.2, 19.5, 3.1, 4.0, -25));
    p.drawPath(ellipse(19.3, 13.5, 3.2, 4.3, -8));
    p.drawPath(ellipse(26.7, 13.5, 3.2, 4.3, 8));
    p.drawPath(ellipse(32.8, 19.5, 3.1, 4.0, 25));
    // A glint on the pad.
    p.setBrush(QColor(110, 70, 30));
    p.drawPath(ellipse(20.5, 25.5, 2.5, 1.2, -20));
    p.end();
    return img;
}

// The maker's name in a Song face, with a rule on each side.
QImage banner()
{
    QImage img(188, 18, QImage::Format_RGB32);
    img.fill(Panel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(15);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(font);
    const QString name = QString::fromUtf8("岑渺软件工作室");
    const int width = p.fontMetrics().horizontalAdvance(name) - 3;
    const int left = (img.width() - width) / 2;
    // Synthetic weight: the face has no bold, and a single stroke looks faint at this size.
    p.setPen(QColor(130, 20, 20));
    for (int dx : {0, 1})
        p.drawText(QRect(left + dx, 0, width + 4, img.height()), Qt::AlignLeft | Qt::AlignVCenter, name);

    const double mid = img.height() / 2.0;
    for (int side : {0, 1}) {
        const double inner = side == 0 ? left - 6 : left + width + 6;
        const double outer = side == 0 ? 4 : img.width() - 4;
        QLinearGradient fade(outer, 0, inner, 0);
        fade.setColorAt(0, QColor(200, 140, 30, 0));
        fade.setColorAt(1, QColor(200, 140, 30));
        p.setPen(QPen(QBrush(fade), 1.2));
        p.drawLine(QPointF(outer, mid), QPointF(inner - (side == 0 ? 3 : -3), mid));
        QPainterPath diamond;
        diamond.moveTo(inner, mid - 3);
        diamond.lineTo(inner + 3, mid);
        diamond.lineTo(inner, mid + 3);
        diamond.lineTo(inner - 3, mid);
        diamond.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 20, 20));
        p.drawPath(diamond);
    }
    p.end();
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok = emblem().save(folder + QStringLiteral("/about_emblem.jpg"), "JPG", 92) &&
                    banner().save(folder + QStringLiteral("/about_banner.jpg"), "JPG", 92);
    return ok ? 0 : 1;
}
