// Draws the program's icons into PNG files for the Qt window and .ico files for the
// Win32 one: vantrel-make-icons OUTPUT_FOLDER. Both are kept in the source tree;
// run this again only to change the art.

#include <cstdint>
#include <cstdio>
#include <vector>

#include <QFile>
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
QImage Render(int size, Draw draw) {
    QImage image = Blank(size);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return image;
}

template <typename Draw>
bool Save(const QString& path, int size, Draw draw) {
    if (!Render(size, draw).save(path, "PNG")) {
        std::fprintf(stderr, "can't write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

void Put16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t value) {
    Put16(out, static_cast<int>(value & 0xFFFF));
    Put16(out, static_cast<int>(value >> 16));
}

// One icon image as Windows stores it: a 32-bit bottom-up bitmap of twice the height
// (colour, then an AND mask that the alpha channel makes redundant but which
// older readers still want).
QByteArray IconImage(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size * 2));
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, 0);   // uncompressed
    Put32(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size));
    for (int i = 0; i < 4; ++i) {
        Put32(out, 0);
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            out.append(static_cast<char>(qBlue(row[x])));
            out.append(static_cast<char>(qGreen(row[x])));
            out.append(static_cast<char>(qRed(row[x])));
            out.append(static_cast<char>(qAlpha(row[x])));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(maskStride, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(row[x]) == 0) {
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.append(mask);
    }
    return out;
}

// An .ico file holding the same picture at several sizes.
bool SaveIco(const QString& path, const std::vector<QImage>& images) {
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, static_cast<int>(images.size()));
    std::vector<QByteArray> data;
    data.reserve(images.size());
    for (const QImage& image : images) {
        data.push_back(IconImage(image));
    }
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        out.append(static_cast<char>(size >= 256 ? 0 : size));
        out.append(static_cast<char>(size >= 256 ? 0 : size));
        out.append('\0');  // no palette
        out.append('\0');
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(data[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const QByteArray& image : data) {
        out.append(image);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "can't write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    return true;
}

// A button picture at the sizes a Win32 button asks for at 100 %, 150 % and 200 %:
// the 16 x 16 drawing alone, scaled.
template <typename Draw>
bool SaveButtonIco(const QString& path, Draw draw) {
    std::vector<QImage> images;
    for (const int size : {16, 24, 32}) {
        images.push_back(Render(size, [&](QPainter& p) {
            p.scale(size / 16.0, size / 16.0);
            draw(p);
        }));
    }
    return SaveIco(path, images);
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

    ok = SaveButtonIco(folder + "add.ico", DrawAdd) && ok;
    ok = SaveButtonIco(folder + "remove.ico", DrawRemove) && ok;
    ok = SaveButtonIco(folder + "save.ico", DrawSave) && ok;
    std::vector<QImage> appImages;
    for (const int size : {16, 24, 32, 48, 64}) {
        appImages.push_back(Render(size, [size](QPainter& p) { DrawApp(p, size); }));
    }
    ok = SaveIco(folder + "app.ico", appImages) && ok;
    return ok ? 0 : 1;
}
