#include "app/qt/Icons.h"

#include <QPixmap>
#include <QString>

// Outside any namespace, as Qt's resource initialiser must be. The resources live in a
// static library: calling it keeps them linked in.
static void InitVantrelResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(vantrel);
        return true;
    }();
    static_cast<void>(registered);
}

namespace vantrel {

namespace {

// Button pictures sit in the top-left corner of a 32 x 32 canvas.
constexpr int kButtonIconSize = 16;
// Device pixel ratios the button pictures are prepared for; others scale the nearest.
constexpr qreal kDeviceRatios[] = {1.0, 1.25, 1.5, 1.75, 2.0, 3.0};

QString ResourcePath(IconId id) {
    switch (id) {
        case IconId::kApp:
            return QStringLiteral(":/vantrel/icons/app.png");
        case IconId::kAdd:
            return QStringLiteral(":/vantrel/icons/add.png");
        case IconId::kRemove:
            return QStringLiteral(":/vantrel/icons/remove.png");
        case IconId::kSave:
            return QStringLiteral(":/vantrel/icons/save.png");
        case IconId::kNone:
            break;
    }
    return {};
}

}  // namespace

QIcon MakeIcon(IconId id) {
    InitVantrelResources();
    const QString path = ResourcePath(id);
    if (path.isEmpty()) {
        return {};
    }
    QIcon icon(path);
    if (id == IconId::kApp) {
        icon.addFile(QStringLiteral(":/vantrel/icons/app-64.png"));
    }
    return icon;
}

QIcon ButtonIcon(IconId id, int pixels) {
    InitVantrelResources();
    const QString path = ResourcePath(id);
    if (path.isEmpty()) {
        return {};
    }
    const QPixmap picture = QPixmap(path).copy(0, 0, kButtonIconSize, kButtonIconSize);
    // QIcon never scales a picture up, so it gets one for each ratio a screen may have.
    QIcon icon;
    for (const qreal ratio : kDeviceRatios) {
        const int size = qRound(pixels * ratio);
        QPixmap scaled = size == kButtonIconSize ? picture
                                                 : picture.scaled(size, size, Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        icon.addPixmap(scaled);
    }
    return icon;
}

}  // namespace vantrel
