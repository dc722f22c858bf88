#include "quvflash/core/UpdateBatch.h"

#include "devicelink/jobs/JobBatch.h"
#include "quvflash/core/FirmwareFile.h"
#include "quvflash/core/FlashJob.h"
#include "quvflash/core/UpdateSession.h"

namespace quvflash {

QString UpdateBatch::Unit::stateText() const
{
    switch (state) {
    case State::Waiting:
        return QStringLiteral("Wartet");
    case State::Running:
        return QStringLiteral("Update läuft: %1 %").arg(percent());
    case State::Done:
        return UpdateSession::succeededText();
    case State::Failed:
        return UpdateSession::failedText() + QStringLiteral(": ") + reason;
    }
    return QString();
}

UpdateBatch::UpdateBatch(const FirmwareFile &firmware, QObject *parent) : QObject(parent), m_firmware(firmware) {}

UpdateBatch::~UpdateBatch() = default;

int UpdateBatch::indexOf(const QHostAddress &address) const
{
    for (size_t i = 0; i < m_units.size(); ++i)
        if (m_units[i].device.address == address)
            return int(i);
    return -1;
}

void UpdateBatch::add(const devicelink::DeviceAddress &device, const QString &silenceNote)
{
    if (indexOf(device.address) >= 0)
        return;
    Unit unit;
    unit.device = device;
    unit.silenceNote = silenceNote;
    m_units.push_back(unit);
}

void UpdateBatch::refuse(const devicelink::DeviceAddress &device, const QString &reason)
{
    const int at = indexOf(device.address);
    Unit &unit = at >= 0 ? m_units[size_t(at)] : m_units.emplace_back();
    unit.device = device;
    unit.state = Unit::State::Failed;
    unit.reason = reason;
    unit.refused = true;
}

int UpdateBatch::totalBlocks() const
{
    int sent = 0;
    for (const Unit &unit : m_units)
        sent += unit.refused ? 0 : 1;
    return sent * m_firmware.blockCount();
}

int UpdateBatch::failures() const
{
    int failed = 0;
    for (const Unit &unit : m_units)
        failed += unit.state == Unit::State::Failed ? 1 : 0;
    return failed;
}

void UpdateBatch::run(devicelink::Endpoint &endpoint, int intervalMs)
{
    std::vector<devicelink::DeviceJob *> jobs;
    for (size_t i = 0; i < m_units.size(); ++i) {
        if (m_units[i].state != Unit::State::Waiting)
            continue;
        auto job = std::make_unique<FlashJob>(m_units[i].device, m_firmware);
        job->setSilenceNote(m_units[i].silenceNote);
        const int index = int(i);
        connect(job.get(), &FlashJob::progress, this, [this, index](int acknowledged, int count) {
            Unit &unit = m_units[size_t(index)];
            m_acknowledged += acknowledged - unit.acknowledged;
            unit.state = Unit::State::Running;
            unit.acknowledged = acknowledged;
            unit.blocks = count;
            Q_EMIT unitChanged(index);
            Q_EMIT progress(m_acknowledged, totalBlocks());
        });
        FlashJob *raw = job.get();
        connect(raw, &devicelink::DeviceJob::finished, this, [this, index, raw] {
            Unit &unit = m_units[size_t(index)];
            const devicelink::DeviceJob::Result &result = raw->result();
            if (result.ok()) {
                unit.state = Unit::State::Done;
            } else {
                unit.state = Unit::State::Failed;
                const QString prefix = UpdateSession::failedText() + QStringLiteral(": ");
                unit.reason = result.text.startsWith(prefix) ? result.text.mid(prefix.size()) : result.text;
            }
            Q_EMIT unitChanged(index);
            Q_EMIT progress(m_acknowledged, totalBlocks());
        });
        jobs.push_back(raw);
        m_jobs.push_back(std::move(job));
    }
    Q_EMIT progress(m_acknowledged, totalBlocks());
    devicelink::JobBatch batch(endpoint, intervalMs, kParallel);
    m_batch = &batch;
    batch.run(jobs);
    m_batch = nullptr;
}

void UpdateBatch::cancel()
{
    if (m_batch)
        m_batch->cancel();
}

QString UpdateBatch::summaryText() const
{
    const int count = int(m_units.size());
    const int failed = failures();
    if (failed == 0)
        return QStringLiteral("%1: %2 von %2 Geräten").arg(UpdateSession::succeededText()).arg(count);
    QString text = QStringLiteral("%1: %2 von %3 Geräten").arg(UpdateSession::failedText()).arg(failed).arg(count);
    for (const Unit &unit : m_units)
        if (unit.state == Unit::State::Failed)
            text += QStringLiteral("\n%1: %2").arg(unit.device.text, unit.reason);
    return text;
}

QString firmwareChangeText(const QString &before, const QString &after)
{
    if (before == after)
        return QStringLiteral("Firmware %1 unverändert").arg(before);
    return QStringLiteral("Firmware vorher %1, jetzt %2").arg(before, after);
}

} // namespace quvflash
