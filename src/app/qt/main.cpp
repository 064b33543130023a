// The program: the builder dialog in a Qt window. The command line is not read.

#include <QApplication>

#include "app/qt/Icons.h"
#include "app/qt/QtHost.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "ui/BuilderApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrel-builder"));
    QApplication::setWindowIcon(vantrel::MakeIcon(vantrel::IconId::kApp));
    vantrel::IgnoreFileSizeSignal();

    vantrel::QtHost host;
    vantrel::CBuilderApp builder(argc > 0 ? argv[0] : "vantrel-builder", host);
    builder.InitInstance();
    return 0;
}
