/*
 * Prepares the surroundings of a window test and offers short ways to act on the window. Folder
 * writes the ROMs, the emulator image and the settings, and makes its directory current. Builder
 * holds a Folder, then creates the dialog in a QtHost and shows it, so the dialog starts from
 * those settings. Tests act through Builder's clicks and through PressKey and Drop, then read the
 * Qt widgets and the dialog's own state. The slots of QtBuilderTest are spread over several source
 * files.
 */
#pragma once

// The builder's dialog in the Qt window, driven with clicks, keys and drops, from a
// settings file in a fresh folder that is the current directory.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProfileReads.h"
#include "TempDir.h"
#include "app/qt/PictureWidget.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/QtHost.h"
#include "app/qt/UpDownWidget.h"
#include "formats/profile/ProfileFile.h"
#include "ui/BuilderApp.h"
#include "ui/BuilderDlg.h"
#include "ui/BuilderTemplate.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace test {

inline constexpr char kAppName[] = "vantrel-builder";

// A ROM of its own bytes; the builder only reads and copies it.
inline std::string WriteRom(const test::TempDir& dir, const std::string& name) {
    std::string bytes(16, 'h');
    // The name makes the contents differ from ROM to ROM: for Beta.ws it fills bytes 16 to 22, and
    // 'r' pads the rest up to 4096.
    bytes += name;
    bytes.resize(4096, 'r');
    return dir.write(name, bytes);
}

// A folder with two remembered ROMs and the emulator image, as the current directory.
class Folder {
  public:
    Folder() : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        const std::string alpha = WriteRom(dir, "Alpha_(J).ngp");
        const std::string beta = WriteRom(dir, "Beta.ws");
        dir.write("vantrel.gba", std::string(1024, 'e'));
        // The count must match the numbered keys below it, which start at 0 and hold the paths
        // that WriteRom returned.
        dir.write("NGP.ini",
                  "[config]\nsavelist=1\n[romlist]\ncount=2\n0=" + alpha + "\n1=" + beta + "\n");
    }
    // Runs before dir is destroyed, so the process has left the directory by then; some systems
    // refuse to remove a current one.
    ~Folder() { std::filesystem::current_path(saved_); }
    // A copy would set the current directory back a second time.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Ini() const { return test::ReadFile(dir.file("NGP.ini")); }

    test::TempDir dir;

  private:
    std::filesystem::path saved_;
};

// The builder's dialog, started and shown.
struct Builder {
    Builder() : dialog(std::make_unique<CBuilderDlg>(kAppName)) {
        dialog->Create(host);
        host.Show();
        // Keys go to the focus widget, which exists only in an active window. The result is
        // dropped, so a window that does not become active in time does not fail here.
        static_cast<void>(QTest::qWaitForWindowActive(host.window()));
    }
    ~Builder() { dialog.reset(); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    template <typename T>
    T* Get(int id) const {
        // Gives null when the control is not of type T.
        return qobject_cast<T*>(host.widget(id));
    }
    QListWidget* List() const { return Get<QListWidget>(kIdRomList); }
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i) {
            rows.push_back(List()->item(i)->text());
        }
        return rows;
    }
    void Click(int id) const { QTest::mouseClick(host.widget(id), Qt::LeftButton); }
    void ClickRow(int row) const {
        // Rows are not widgets, so the click goes to the viewport, at the middle of the rectangle
        // the row takes there.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(List()->item(row)).center());
    }
    int Width() const { return host.window()->width(); }

    // The order of these members matters: the folder must be current before the dialog is made,
    // and the host must outlive the dialog.
    Folder folder;
    QtHost host;
    std::unique_ptr<CBuilderDlg> dialog;
};

inline bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Sent even if the enter event was refused; the result is true only when both were accepted.
    // sendEvent handles an event before it returns, so the mime data on the stack lives long
    // enough.
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    // On failure this leaves PressKey only, and the calling test goes on with the failure
    // recorded.
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

}  // namespace test

// Qt Test finds the private slots through the meta-object and runs each as a test. The class has
// no members, so tests share no state through it.
class QtBuilderTest : public QObject {
    Q_OBJECT

  private slots:
    void opensNarrowAndCentredOnTheRememberedList();
    void columnToggles();
    void filesDropOnTheListOnly();
    void archivesAndFoldersDropOnTheList();
    void titleChangesWhenTheFocusLeaves();
    void buildAnswersThroughTheHooksAndCloses();
    void escapeLeavesTheSettingsAndCloseSavesThem();
    void controlsNeitherOverlapNorClip();
    void keyboardReachesWhatIsSeenAndNothingElse();
    void theViewShowsTheListBoxSelectionOnly();
    void longNamesAndChosenFilesShowInFull();
    void messageBoxesShowTheirCaption();
    void framesAreWholeAtEveryScale();
    void keyboardFocusShowsOnTheListAndTheArrows();
    void choosersAndTheDoneBoxFitTheScreen();
    void everyControlHasANameAndItsRole();
    void deleteRemovesTheSelectedGame();
    void japaneseAndAccentedTextIsDrawnWhole();
    void theSplashPreviewShowsTheRawColours();
};

}  // namespace vantrel
