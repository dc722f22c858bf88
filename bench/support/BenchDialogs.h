#pragma once

#include "common/ui/Dialogs.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace bench {

// Answers every dialog at once and records what the window showed, so that a benchmark
// never waits on a modal loop. The file dialogs return the name given in advance.
class BenchDialogs final : public quv::Dialogs {
public:
    QString fileName;
    QStringList errors;
    QStringList informations;
    // Called after an information box is recorded (e.g. "Update erfolgreich").
    std::function<void(const QString &text)> onInformation;
    std::function<void(const QString &text)> onError;

    void error(QWidget *parent, const QString &caption, const QString &text) override;
    void information(QWidget *parent, const QString &caption, const QString &text) override;
    // The benchmarks go on: "Ja".
    bool question(QWidget *, const QString &, const QString &) override { return true; }
    int execModal(QDialog &dialog) override;
    QString openFileName(QWidget *parent, const quv::FileDialogSpec &request) override;
    QString saveFileName(QWidget *parent, const quv::FileDialogSpec &request) override;
    // No folder is chosen in a benchmark.
    QString folderName(QWidget *, const QString &) override { return QString(); }
    void beep() override {}
    // Nothing is printed in a benchmark.
    bool print(QWidget *, const QString &, const std::function<bool(QPagedPaintDevice &)> &) override { return false; }
};

} // namespace bench
