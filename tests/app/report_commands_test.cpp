// File > Save Report As and Edit > Copy Report: when they act, the documents they write as the
// trace found them (whatever the user typed into the report), the save dialog's formats, and a
// folder that cannot be written.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/app/form1_fixture.h"

namespace {

using test::echoFrom;
using test::router;
using test::silent;

const QString kName = QStringLiteral("r1, \"edge\" Zürich");

// The trace of the fixture: a named router, a silent hop, the target.
const QString kText =
    "Tracing Route to target.test:\n\n"
    "Hop #\t1\t12 ms\t10.0.0.1 (" +
    kName +
    ")\n"
    "Hop #\t2\t*\tRequest timed out.\n"
    "Hop #\t3\t27 ms\t10.0.0.9\n"
    "\nTrace Route Complete";
const QByteArray kCsv =
    "ttl,address,name,sent,received,loss_pct,last_ms,avg_ms,best_ms,worst_ms,stdev_ms,jitter_ms\r\n"
    "1,10.0.0.1,\"r1, \"\"edge\"\" Z\xc3\xbcrich\",1,1,0.00,12.000,12.000,12.000,12.000,0.000,"
    "0.000\r\n"
    "2,,,3,0,100.00,,,,,,\r\n"
    "3,10.0.0.9,,1,1,0.00,27.000,27.000,27.000,27.000,0.000,0.000\r\n";

class ReportCommandsTest : public test::Form1Fixture {
  protected:
    QAction* save() { return action("mnuFileSaveReport"); }
    QAction* copy() { return action("mnuEditCopyReport"); }
    QPlainTextEdit* report() { return child<QPlainTextEdit>("Text4"); }

    // Traces the fixture's route with hop names on, names its first router, and types into the
    // report: neither document may hold what the user typed.
    void traceAndType() {
        action("mnuViewHopNames")->trigger();
        echo.path = {{1, {router("10.0.0.1", 12)}},
                     {2, {silent(), silent(), silent()}},
                     {3, {echoFrom("10.0.0.9", 27)}}};
        child<QComboBox>("Combo1")->setCurrentText("target.test");
        QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
        QApplication::processEvents();  // the names are asked for once the last lines are painted
        hopNames.answer("10.0.0.1", kName.toStdString());
        ASSERT_EQ(report()->toPlainText(), kText);
        report()->appendPlainText("typed by the user");
    }

    // Acts on the save dialog once it is up, as the user would; closes it when act leaves it
    // open.
    void onSaveDialog(std::function<void(QFileDialog&)> act) {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return ADD_FAILURE() << "no save dialog";
            act(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
    }

    // The user picks a filter and a name, and presses Save.
    void saveAs(const QString& filter, const QString& path) {
        onSaveDialog([&](QFileDialog& dialog) {
            dialog.selectNameFilter(filter);
            emit dialog.filterSelected(filter);
            dialog.selectFile(path);
            QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            buttons->button(QDialogButtonBox::Save)->click();
        });
        save()->trigger();
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ReportCommandsTest, ActOnlyOnATraceThatProbedAndNeverDuringOne) {
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(copy()->isEnabled());
    EXPECT_EQ(save()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(copy()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    bool enabledDuringTrace = true;
    echo.duringSend = [&](int) { enabledDuringTrace = save()->isEnabled() || copy()->isEnabled(); };
    echo.path = {{1, {echoFrom("10.0.0.9", 12)}}};
    child<QComboBox>("Combo1")->setCurrentText("target.test");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(enabledDuringTrace);
    EXPECT_TRUE(save()->isEnabled());
    EXPECT_TRUE(copy()->isEnabled());

    // A host that does not resolve traces nothing, and the last trace's report is gone.
    child<QComboBox>("Combo1")->setCurrentText("nowhere.invalid");
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(copy()->isEnabled());
}

TEST_F(ReportCommandsTest, CopyPutsTheTraceAsTextAndCsvWhileCtrlCCopiesTheSelection) {
    traceAndType();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), kText);
    EXPECT_EQ(copied->data("text/csv"), kCsv);

    report()->setFocus();
    report()->selectAll();
    QTest::keyClick(report(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kText + "\ntyped by the user");
}

TEST_F(ReportCommandsTest, SaveWritesTheFormatTheNameOrTheFilterAsksFor) {
    traceAndType();
    QTemporaryDir folder;
    const struct {
        const char* filter;
        const char* typed;
        const char* written;
    } cases[] = {
        {"Text (*.txt)", "plain.txt", "plain.txt"},
        {"CSV (*.csv)", "sheet", "sheet.csv"},       // the filter's extension is added
        {"JSON (*.json)", "doc.json", "doc.json"},   // the filter's extension is added
        {"Text (*.txt)", "named.CSV", "named.CSV"},  // the name's extension wins
    };
    for (const auto& c : cases) {
        saveAs(c.filter, folder.filePath(c.typed));
        const QByteArray written = contents(folder.filePath(c.written));
        const QString name = c.written;
        if (name.endsWith(".txt")) {
            EXPECT_EQ(written, (kText + "\n").toUtf8());
        } else if (name.endsWith(".json")) {
            QJsonParseError error;
            const QJsonObject d = QJsonDocument::fromJson(written, &error).object();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << written.toStdString();
            EXPECT_EQ(d["target"].toObject()["address"], "10.0.0.9");
            EXPECT_EQ(d["end"].toObject()["kind"], "reached");
            const QJsonArray hops = d["hops"].toArray();
            ASSERT_EQ(hops.size(), 3);
            const QJsonObject first = hops[0].toObject()["hosts"].toArray()[0].toObject();
            EXPECT_EQ(first["address"], "10.0.0.1");
            EXPECT_EQ(first["name"], kName);
            EXPECT_EQ(first["last_ms"], 12);
            EXPECT_EQ(hops[1].toObject()["hosts"], QJsonArray());
            EXPECT_EQ(hops[1].toObject()["sent"], 3);
            EXPECT_EQ(hops[2].toObject()["hosts"].toArray()[0].toObject()["last_ms"], 27);
        } else {
            EXPECT_EQ(written, kCsv) << c.written;
        }
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 4);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ReportCommandsTest, DialogOffersTheTracesNameInTheHomeFolderAndFollowsTheFilter) {
    traceAndType();
    QString offered, afterCsv;
    onSaveDialog([&](QFileDialog& dialog) {
        offered = dialog.selectedFiles().value(0);
        emit dialog.filterSelected("CSV (*.csv)");
        afterCsv = dialog.selectedFiles().value(0);
    });
    save()->trigger();
    const QRegularExpression name(R"(^trace-target\.test-\d{8}-\d{6}\.txt$)");
    EXPECT_TRUE(name.match(QFileInfo(offered).fileName()).hasMatch()) << offered.toStdString();
    EXPECT_EQ(QFileInfo(offered).absolutePath(), QDir::homePath());
    EXPECT_EQ(QFileInfo(afterCsv).completeBaseName(), QFileInfo(offered).completeBaseName());
    EXPECT_EQ(QFileInfo(afterCsv).suffix(), "csv");
}

// Permission checks on this thread as an ordinary user's, also where the tests run as root (the
// file system's user is per thread, and root's overrides go with it).
struct AsOrdinaryUser {
    AsOrdinaryUser() {
        if (::geteuid() == 0) ::setfsuid(65534);
    }
    ~AsOrdinaryUser() {
        if (::geteuid() == 0) ::setfsuid(0);
    }
};

TEST_F(ReportCommandsTest, FolderThatCannotBeWrittenGetsAMessageAndNoFile) {
    traceAndType();
    QTemporaryDir folder;
    ASSERT_TRUE(
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadOther | QFileDevice::ExeOther));
    {
        AsOrdinaryUser user;
        saveAs("Text (*.txt)", folder.filePath("report.txt"));
    }
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "The report could not be saved in the folder " +
                                             folder.path().toStdString() + ": Permission denied.");
    EXPECT_EQ(messages.messages[0].icon, core::MessageIcon::Warning);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
