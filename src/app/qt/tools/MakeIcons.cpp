// Draws the program's icons into PNG files: vantrel-make-icons OUTPUT_FOLDER.
// The PNGs are kept in the source tree; run this again only to change the art.

#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace {

constexpr int kCanvas = 32;

QImage Blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// An opening folder: the back of the folder, a paper, and the front flap tilting out.
void DrawAdd(QPainter& p) {
    const QColor outline(120, 84, 0);
    p.setPen(QPen(outline, 1));
    p.setBrush(QColor(230, 180, 40));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(7.5, 5.5);
    back.lineTo(13.5, 5.5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.drawRect(QRectF(4.5, 6.5, 7, 5));
    p.setPen(QPen(outline, 1));
    p.setBrush(QColor(250, 215, 90));
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(4.5, 8.5);
    front.lineTo(15.5, 8.5);
    front.lineTo(12.5, 13.5);
    front.closeSubpath();
    p.drawPath(front);
}

// A red cross.
void DrawRemove(QPainter& p) {
    QPen shadow(QColor(110, 0, 0), 4.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(shadow);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    QPen red(QColor(225, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(red);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

// A floppy disk: body, metal shutter with its window, and a paper label.
void DrawSave(QPainter& p) {
    p.setPen(QPen(QColor(20, 30, 70), 1));
    p.setBrush(QColor(50, 80, 160));
    QPainterPath body;
    body.moveTo(1.5, 1.5);
    body.lineTo(13.0, 1.5);
    body.lineTo(14.5, 3.0);
    body.lineTo(14.5, 14.5);
    body.lineTo(1.5, 14.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(4, 2, 7, 4.5));
    p.setBrush(QColor(50, 80, 160));
    p.drawRect(QRectF(8.5, 2.8, 1.6, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 8.5, 9, 5.5));
    p.setPen(QPen(QColor(170, 60, 60), 0.8));
    p.drawLine(QPointF(4.5, 10.2), QPointF(11.5, 10.2));
    p.drawLine(QPointF(4.5, 12.2), QPointF(11.5, 12.2));
}

// The program's own mark: a cartridge with a "V", on a rounded square. Drawn on a
// 32-unit grid and scaled to the image.
void DrawApp(QPainter& p, int size) {
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    QLinearGradient sky(0, 0, 0, 32);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(20, 40, 100));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

    // Two cartridges behind: the compilation.
    p.setBrush(QColor(120, 130, 150));
    p.drawRoundedRect(QRectF(5, 8, 15, 19), 2, 2);
    p.setBrush(QColor(160, 170, 190));
    p.drawRoundedRect(QRectF(9, 6, 15, 19), 2, 2);
    // The front cartridge with its label.
    QPainterPath front;
    front.moveTo(13, 4);
    front.lineTo(26, 4);
    front.lineTo(28, 6);
    front.lineTo(28, 25);
    front.lineTo(13, 25);
    front.closeSubpath();
    p.setBrush(QColor(225, 228, 235));
    p.drawPath(front);
    p.setBrush(QColor(245, 190, 40));
    p.drawRect(QRectF(15, 7, 11, 11));
    p.setBrush(QColor(60, 60, 70));
    for (int pin = 0; pin < 5; ++pin) {
        p.drawRect(QRectF(15 + pin * 2.3, 22, 1.2, 3));
    }
    QPen v(QColor(150, 20, 20), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(v);
    p.setBrush(Qt::NoBrush);
    QPainterPath letter;
    letter.moveTo(17.5, 9);
    letter.lineTo(20.5, 16);
    letter.lineTo(23.5, 9);
    p.drawPath(letter);
}

template <typename Draw>
bool Save(const QString& path, int size, Draw draw) {
    QImage image = Blank(size);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "can't write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel-make-icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    // Button pictures take the top-left 16 x 16 of a 32 x 32 canvas.
    bool ok = Save(folder + "add.png", kCanvas, DrawAdd);
    ok = Save(folder + "remove.png", kCanvas, DrawRemove) && ok;
    ok = Save(folder + "save.png", kCanvas, DrawSave) && ok;
    ok = Save(folder + "app.png", kCanvas, [](QPainter& p) { DrawApp(p, kCanvas); }) && ok;
    // The desktop's icon theme takes these sizes too.
    for (const int size : {16, 48, 64, 128, 256}) {
        ok = Save(folder + "app-" + QString::number(size) + ".png", size,
                  [size](QPainter& p) { DrawApp(p, size); }) &&
             ok;
    }
    return ok ? 0 : 1;
}
