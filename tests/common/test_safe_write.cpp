#include "common/Error.h"
#include "common/SafeWrite.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A file written is read back and compared with what was meant to be in it: the same bytes
// pass, a changed byte, a shorter file or a file gone is refused with the file's name.
TEST(SafeWrite, TheFileReadBackMustHoldTheBytesWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("a.quv"));
    const QByteArray bytes(218, 'x');
    quv::writeFileSafely(name, bytes);
    EXPECT_NO_THROW(quv::checkWrittenFile(name, bytes));

    struct Case {
        const char *what;
        QByteArray onDisk; // empty: the file is gone
    };
    const Case cases[] = {
        {"a byte changed", QByteArray(217, 'x') + 'y'},
        {"shorter", QByteArray(100, 'x')},
        {"gone", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(name);
        if (!c.onDisk.isEmpty()) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.onDisk);
        }
        try {
            quv::checkWrittenFile(name, bytes);
            ADD_FAILURE() << "not refused";
        } catch (const quv::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("a.quv"))) << e.text().toStdString();
        }
    }
}
