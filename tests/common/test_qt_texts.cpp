#include "common/QtTexts.h"
#include "common/ui/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// Every case runs in a process of its own (ctest), so a translator installed here does
// not reach another case.

// With Qt's German texts loaded, the real save dialog speaks German: its own title (the
// window sets none) and its buttons. The dialog is read and cancelled while it runs.
TEST(QtTexts, SaveDialogAndStandardButtonsSpeakGermanOnceLoaded)
{
    if (!quv::loadGermanQtTexts())
        FAIL() << "qtbase_de found in none of " << quv::qtTranslationFolders().join(QStringLiteral(", ")).toStdString();

    QString title;
    QStringList buttons;
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        for (const QPushButton *b : dialog->findChildren<QPushButton *>())
            buttons << b->text();
        dialog->reject();
    });
    // Should the dialog not be found, it is closed all the same.
    QTimer::singleShot(5000, qApp, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    quv::QtDialogs dialogs;
    EXPECT_TRUE(dialogs.saveFileName(nullptr, {QStringLiteral("quv (*.quv)"), QStringLiteral("quv")}).isEmpty());
    EXPECT_EQ(title, QStringLiteral("Speichern unter"));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(QLatin1Char('|')).toStdString();

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

    // Qt's own file error texts too: a folder given as the file to save.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSaveFile file(folder.path());
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.errorString().toStdString(), "Dateiname bezeichnet ein Verzeichnis");
}

// A folder without the texts loads nothing, and Qt stays English; the portable zip's
// folder, where windeployqt writes Qt's texts merged as qt_de.qm, is taken as well.
TEST(QtTexts, FolderWithoutTheTextsLoadsNothingAndMergedTextsAreTaken)
{
    QTemporaryDir empty;
    QTemporaryDir merged;
    ASSERT_TRUE(empty.isValid() && merged.isValid());
    EXPECT_FALSE(quv::loadGermanQtTexts({empty.path()}));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));

    const QString installed = QDir(quv::qtTranslationFolders().constLast()).filePath(QStringLiteral("qtbase_de.qm"));
    ASSERT_TRUE(QFile::copy(installed, QDir(merged.path()).filePath(QStringLiteral("qt_de.qm"))));
    EXPECT_TRUE(quv::loadGermanQtTexts({empty.path(), merged.path()}));
    QDialogButtonBox after(QDialogButtonBox::Cancel);
    EXPECT_EQ(after.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
}
