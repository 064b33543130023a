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

QIcon ButtonIcon(IconId id) {
    InitVantrelResources();
    const QString path = ResourcePath(id);
    if (path.isEmpty()) {
        return {};
    }
    const QPixmap full(path);
    return QIcon(full.copy(0, 0, kButtonIconSize, kButtonIconSize));
}

}  // namespace vantrel
