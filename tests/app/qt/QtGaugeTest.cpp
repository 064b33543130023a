// The builder's capacity gauge in the Qt window, read back as drawn: between "Total" and
// its figure at every size of list, its figure on it, red past the cartridge.

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/qt/GaugeWidget.h"
#include "app/qt/QtHost.h"
#include "ui/BuilderDlg.h"
#include "ui/BuilderTemplate.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace {

constexpr std::uintmax_t kMiB = 1024 * 1024;

// A folder whose remembered list holds sparse games of these sizes, as the current
// directory.
class Folder {
  public:
    explicit Folder(const std::vector<std::uintmax_t>& sizes)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        std::string ini =
            "[config]\nsavelist=1\n[romlist]\ncount=" + std::to_string(sizes.size()) + "\n";
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string path = dir.write("game" + std::to_string(i) + ".ngp", "");
            std::filesystem::resize_file(path, sizes[i]);
            ini += std::to_string(i) + "=" + path + "\n";
        }
        dir.write("NGP.ini", ini);
    }
    ~Folder() { std::filesystem::current_path(saved_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    test::TempDir dir;

  private:
    std::filesystem::path saved_;
};

// The template's index of the "Total" label, which no code looks up by ID.
std::size_t TotalLabelIndex() {
    const DialogTemplate tmpl = MakeBuilderTemplate();
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
        if (tmpl.controls[i].text == "Total") {
            return i;
        }
    }
    return tmpl.controls.size();
}

}  // namespace

class QtGaugeTest : public QObject {
    Q_OBJECT

  private slots:
    void theGaugeStandsBetweenTotalAndItsFigure_data();
    void theGaugeStandsBetweenTotalAndItsFigure();
};

void QtGaugeTest::theGaugeStandsBetweenTotalAndItsFigure_data() {
    QTest::addColumn<std::vector<std::uintmax_t>>("sizes");
    QTest::addColumn<bool>("warning");
    QTest::newRow("empty") << std::vector<std::uintmax_t>{} << false;
    QTest::newRow("under the size") << std::vector<std::uintmax_t>{12 * kMiB, 8 * kMiB} << false;
    QTest::newRow("past the size") << std::vector<std::uintmax_t>(3, 12 * kMiB) << true;
}

void QtGaugeTest::theGaugeStandsBetweenTotalAndItsFigure() {
    QFETCH(std::vector<std::uintmax_t>, sizes);
    QFETCH(bool, warning);
    const Folder folder(sizes);
    QtHost host;
    const auto dialog = std::make_unique<CBuilderDlg>("vantrel-builder");
    dialog->Create(host);
    host.Show();
    QVERIFY(QTest::qWaitForWindowActive(host.window()));
    QTest::mouseClick(host.widget(kIdTogglePanel), Qt::LeftButton);

    auto* gauge = dynamic_cast<GaugeWidget*>(host.widget(kIdGauge));
    QVERIFY(gauge && gauge->isVisible());
    const QWidget* total = host.widgetAt(TotalLabelIndex());
    const auto* figure = qobject_cast<const QLabel*>(host.widget(kIdTotal));
    QVERIFY(total && figure);
    QVERIFY2(total->geometry().right() < gauge->geometry().left(), "clear of \"Total\"");
    QVERIFY2(gauge->geometry().right() < figure->geometry().left(), "clear of the figure");
    QVERIFY2(figure->fontMetrics().horizontalAdvance(figure->text()) <= figure->width(),
             qPrintable(figure->text() + " shows whole"));

    if (sizes.empty()) {
        QVERIFY(gauge->text().isEmpty());
        QVERIFY(gauge->shownLabel().isEmpty());
        QCOMPARE(gauge->value(), 0);
        return;
    }
    QVERIFY2(!gauge->shownLabel().isEmpty(), "a figure on the bar");
    QVERIFY(gauge->text().startsWith(gauge->shownLabel().section(',', 0, 0)));
    // Red just inside the bar's left end past the size, the highlight under it.
    const QImage drawn = gauge->grab().toImage();
    const QRgb left =
        drawn.pixel(static_cast<int>(2 * drawn.devicePixelRatio()), drawn.height() / 2);
    QCOMPARE(left == kGaugeWarningFill, warning);
    if (!warning) {
        QCOMPARE(QColor(left), gauge->palette().color(QPalette::Highlight));
    }
}

}  // namespace vantrel

QTEST_MAIN(vantrel::QtGaugeTest)
#include "QtGaugeTest.moc"
