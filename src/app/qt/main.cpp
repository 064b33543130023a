// The program: the builder dialog in a Qt window. Arguments are files for the list, as
// a file manager's "Open with" or a drop on the program's icon gives them.

#include <QApplication>

#include "app/qt/Icons.h"
#include "app/qt/QtHost.h"
#include "platform/CommandLine.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "ui/BuilderApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrel-builder"));
    QApplication::setWindowIcon(vantrel::MakeIcon(vantrel::IconId::kApp));
    vantrel::IgnoreFileSizeSignal();

    // QApplication has taken its own options out of the arguments.
    std::vector<std::string> files = vantrel::CommandLineArguments(argc, argv);
    if (!files.empty()) {
        files.erase(files.begin());
    }
    vantrel::QtHost host;
    vantrel::CBuilderApp builder(argc > 0 ? argv[0] : "vantrel-builder", host, std::move(files));
    builder.InitInstance();
    return 0;
}
