// The configuration window's ETS commands: the export chosen through the dialogs, the
// preview, "Übernehmen", the tooltips and marks while an export is loaded, and the export
// for ETS.
#include "tests/terrava/ui/TerravaFixture.h"

#include "terrava/core/AddressCodecs.h"
#include "terrava/core/ImageCodec.h"
#include "terrava/ui/EtsMenu.h"
#include "tests/support/EtsFixtures.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using etsfixture::Row;
using terrava::ConfigImage;

namespace {

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return path;
}

QList<Row> building()
{
    return etsfixture::otherTrades() + etsfixture::unitRows(QStringLiteral("Saal"), 3)
           + etsfixture::unitRows(QStringLiteral("Foyer"), 4);
}

} // namespace

class EtsWindow : public TerravaWindow {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        TerravaWindow::SetUp();
        quvtest::child<QLineEdit>(*form, "DeviceName")->setText(QStringLiteral("Saal"));
    }

    void importFile(const QString &path, int answer)
    {
        dialogs.openNames = {path};
        dialogs.modalAnswers = {answer};
        quvtest::child<QAction>(*form, "etsImportAction")->trigger();
    }

    terrava::GroupAddress value(const char *name) const { return terrava::textToGroupAddress(field(name)->fieldText()); }
    QTableWidget *changes() const { return quvtest::child<QTableWidget>(*form, "etsChanges"); }
    bool marked(const char *name) const { return field(name)->property("etsMarked").toBool(); }
};

TEST_F(EtsWindow, PreviewThenApplyFillsTheFieldsAndSendsNothing)
{
    field("Ch1Sw2")->setFieldText(QStringLiteral(" 9.0.  9"));
    const QString path = writeFile(dir, "building.csv", etsfixture::csv(building(), {terrava::EtsExport::Layout::Csv31, QLatin1Char(';')}));
    importFile(path, QDialog::Accepted);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.lastModalTitle, QStringLiteral("ETS-Gruppenadressen zuordnen"));
    EXPECT_EQ(dialogs.fileSpecs.back().filter, QStringLiteral("ETS-Gruppenadressen (*.xml *.csv);;Alle Dateien (*)"));
    // Every field changes; the preview names the old and the new address and the export's name.
    ASSERT_EQ(changes()->rowCount(), 68);
    EXPECT_EQ(changes()->item(1, 0)->text(), QStringLiteral("Ch1Sw2 (Kanal 1 Schalten 2)"));
    EXPECT_EQ(changes()->item(1, 1)->text(), QStringLiteral("9/0/9"));
    EXPECT_EQ(changes()->item(1, 2)->text(), QStringLiteral("3/0/2"));
    EXPECT_EQ(changes()->item(1, 3)->text(), QStringLiteral("Saal Kanal 1 Schalten 2"));
    EXPECT_EQ(changes()->item(0, 1)->text(), QStringLiteral("(leer)"));
    EXPECT_TRUE(quvtest::child<QPushButton>(*form, "etsApply")->isEnabled());
    EXPECT_TRUE(quvtest::child<QLabel>(*form, "etsSummary")->text().contains(QStringLiteral("68 von 68 Feldern zugeordnet")));
    for (int slot = 0; slot < ConfigImage::kGroupSlots; ++slot) {
        const QString name = terrava::groupFieldName(slot);
        EXPECT_EQ(value(name.toLatin1().constData()), etsfixture::unitAddress(3, slot)) << name.toStdString();
    }
    EXPECT_TRUE(device.quietFor(200));

    // The same export again: nothing would change.
    importFile(path, QDialog::Accepted);
    EXPECT_EQ(changes()->rowCount(), 0);
}

TEST_F(EtsWindow, CancelledPreviewChangesNothingAndRefusalsCannotBeApplied)
{
    const QString path = writeFile(dir, "building.xml", etsfixture::xml(building()));
    importFile(path, QDialog::Rejected);
    EXPECT_EQ(value("Ch1Sw1"), 0);

    QList<Row> rows = building();
    rows.append({QStringLiteral("16/0/1"), QStringLiteral("x"), QStringLiteral("Ch2Bit"), QStringLiteral("DPST-1-1")});
    importFile(writeFile(dir, "bad.xml", etsfixture::xml(rows)), QDialog::Accepted);
    EXPECT_FALSE(quvtest::child<QPushButton>(*form, "etsApply")->isEnabled());
    EXPECT_TRUE(quvtest::child<QPlainTextEdit>(*form, "etsMessages")->toPlainText().startsWith(
        QStringLiteral("Abgewiesen: Ch2Bit (Kanal 2 Status 1 Bit): 16/0/1")));
    EXPECT_EQ(value("Ch1Sw1"), 0);

    // A row the reader cannot take is told about too.
    const QByteArray full = etsfixture::csv(building(), {});
    importFile(writeFile(dir, "short.csv", full + "\"Kurz\"\r\n"), QDialog::Rejected);
    EXPECT_TRUE(quvtest::child<QPlainTextEdit>(*form, "etsMessages")->toPlainText().endsWith(
        QStringLiteral("Zeile %1 nicht lesbar: 1 Spalten, 2 erwartet; übergangen").arg(full.count('\n') + 1)))
        << quvtest::child<QPlainTextEdit>(*form, "etsMessages")->toPlainText().toStdString();

    dialogs.openNames = {writeFile(dir, "nonsense.csv", "kein Export\r\n")};
    quvtest::child<QAction>(*form, "etsImportAction")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("nonsense.csv: keine ETS-Gruppenadressen")))
        << dialogs.boxes[0].text.toStdString();
}

TEST_F(EtsWindow, TooltipsAndMarksFollowTheFieldsWhileAnExportIsLoaded)
{
    EXPECT_TRUE(field("Ch1Sw1")->toolTip().isEmpty()); // no export yet
    importFile(writeFile(dir, "building.xml", etsfixture::xml(building())), QDialog::Accepted);
    EXPECT_EQ(field("Ch1Sw1")->toolTip(), QStringLiteral("ETS: 3/0/1: „Saal Kanal 1 Schalten 1“, DPST-1-1"));
    EXPECT_FALSE(marked("Ch1Sw1"));
    const QColor base = field("Ch1Sw1")->palette().color(QPalette::Base);
    EXPECT_NE(base, terrava::EtsMenu::markColor());

    field("Ch1Sw1")->setFieldText(QStringLiteral(" 5.0.  1")); // not in the export
    EXPECT_TRUE(marked("Ch1Sw1"));
    EXPECT_EQ(field("Ch1Sw1")->toolTip(), QStringLiteral("ETS: 5/0/1 fehlt im ETS-Export"));
    EXPECT_EQ(field("Ch1Sw1")->palette().color(QPalette::Base), terrava::EtsMenu::markColor());

    field("Ch1Val1")->setFieldText(QStringLiteral(" 1.0.  1")); // the kitchen light: 1 bit on a value
    EXPECT_TRUE(marked("Ch1Val1"));
    EXPECT_TRUE(field("Ch1Val1")->toolTip().contains(QStringLiteral("hat im ETS-Export den Typ DPST-1-1")));

    field("Ch1Sw1")->setFieldText(QStringLiteral(" 3.0.  1")); // mended
    EXPECT_FALSE(marked("Ch1Sw1"));
    EXPECT_EQ(field("Ch1Sw1")->palette().color(QPalette::Base), base);
    field("Ch1Val1")->setFieldText(QString()); // emptied
    EXPECT_FALSE(marked("Ch1Val1"));
    EXPECT_TRUE(field("Ch1Val1")->toolTip().isEmpty());
}

TEST_F(EtsWindow, ExportForEtsWritesTheFilledFields)
{
    field("Ch1Sw1")->setFieldText(QStringLiteral(" 3.0.  1"));
    field("Ch4Byt")->setFieldText(QStringLiteral(" 3.3. 41"));
    for (const char *name : {"saal", "saal.csv"}) {
        SCOPED_TRACE(name);
        dialogs.saveNames = {dir.filePath(QString::fromLatin1(name))};
        quvtest::child<QAction>(*form, "etsExportAction")->trigger();
        ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        QFile f(dir.filePath(QString::fromLatin1(name) + (QString::fromLatin1(name).contains(QLatin1Char('.')) ? QString() : QStringLiteral(".xml"))));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const terrava::EtsExport ets = terrava::readEtsExport(f.readAll());
        EXPECT_EQ(ets.layout, QString::fromLatin1(name).endsWith(QLatin1String(".csv")) ? terrava::EtsExport::Layout::Csv11
                                                                                       : terrava::EtsExport::Layout::Xml);
        ASSERT_EQ(ets.entries.size(), 2);
        EXPECT_EQ(ets.entries[0].name(), QStringLiteral("Saal Kanal 1 Schalten 1"));
        EXPECT_EQ(ets.entries[1].name(), QStringLiteral("Saal Kanal 4 Status 1 Byte"));
        EXPECT_EQ(ets.entries[1].typeText(), QStringLiteral("DPST-5-1"));
    }
}
