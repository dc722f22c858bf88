#include "common/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <shlobj.h>
#endif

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
