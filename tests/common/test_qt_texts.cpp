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

#ifdef Q_OS_WIN
#include <shlobj.h>
#endif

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

// The file dialogs open in the user's documents folder, not in the program's own (whose
// files go with the next unzipped version), and then where the last file was chosen.
TEST(QtDialogsFolders, FileDialogsOpenInTheDocumentsFolderThenWhereTheLastFileWasChosen)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir root(home.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("config")) && root.mkpath(QStringLiteral("Dokumente"))
                && root.mkpath(QStringLiteral("Baustelle")));
#ifdef Q_OS_WIN
    // Windows' own Documents folder, asked of the shell (OneDrive's redirection included).
    PWSTR known = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known), S_OK);
    const QString documents = QString::fromWCharArray(known);
    CoTaskMemFree(known);
#else
    const QString documents = root.filePath(QStringLiteral("Dokumente"));
#endif
    {
        QFile dirs(root.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    }
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
    // The program's own folder is where it starts; the dialog must not open there.
    const QString startFolder = QDir::currentPath();

    // Runs one dialog: notes the folder it opened in and chooses the given file (or cancels).
    auto runDialog = [](const QString &choose, QString *openedIn) {
        QTimer::singleShot(0, qApp, [=] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            *openedIn = QDir(dialog->directory()).canonicalPath();
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(choose);
            QMetaObject::invokeMethod(dialog, &QDialog::accept);
        });
        QTimer::singleShot(5000, qApp, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
    };

    quv::QtDialogs dialogs;
    const quv::FileDialogSpec quvFiles{QStringLiteral("quv (*.quv)"), QStringLiteral("quv")};
    const QString chosen = root.filePath(QStringLiteral("Baustelle/saal.quv"));
    QString first, second, third;
    runDialog(chosen, &first);
    EXPECT_EQ(dialogs.saveFileName(nullptr, quvFiles), chosen);
    runDialog(QString(), &second);
    EXPECT_TRUE(dialogs.openFileName(nullptr, quvFiles).isEmpty());
    // A cancelled dialog keeps the folder of the last file chosen.
    runDialog(QString(), &third);
    EXPECT_TRUE(dialogs.saveFileName(nullptr, quvFiles).isEmpty());

    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);

    EXPECT_EQ(first.toStdString(), QDir(documents).canonicalPath().toStdString());
    EXPECT_NE(first.toStdString(), QDir(startFolder).canonicalPath().toStdString());
    EXPECT_EQ(second.toStdString(), QDir(root.filePath(QStringLiteral("Baustelle"))).canonicalPath().toStdString());
    EXPECT_EQ(third.toStdString(), second.toStdString());
}
