#include "backup/backuprotation.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace tivelmar::backuprotation {

namespace {

// Walks the backups newest first and keeps the first one of each new period, up to count periods.
void keepNewestPerPeriod(const QList<const BackupEntry *> &newestFirst, int count,
                         const std::function<qint64(const QDate &)> &period, QSet<QString> &kept)
{
    QSet<qint64> seen;
    for (const BackupEntry *entry : newestFirst) {
        if (int(seen.size()) >= count)
            break;
        const qint64 key = period(entry->taken.toLocalTime().date());
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.insert(entry->name);
    }
}

} // namespace

QStringList expired(const QList<BackupEntry> &entries, const Policy &policy)
{
    QList<const BackupEntry *> rotated;
    for (const BackupEntry &entry : entries)
        if (entry.kind != BackupKind::BeforeRestore)
            rotated.append(&entry);
    std::sort(rotated.begin(), rotated.end(), [](const BackupEntry *a, const BackupEntry *b) {
        return a->taken != b->taken ? a->taken > b->taken : a->name > b->name;
    });

    QSet<QString> kept;
    if (!entries.isEmpty()) {
        const auto newest =
            std::max_element(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
                return a.taken != b.taken ? a.taken < b.taken : a.name < b.name;
            });
        kept.insert(newest->name);
    }
    keepNewestPerPeriod(
        rotated, policy.daily, [](const QDate &d) { return d.toJulianDay(); }, kept);
    keepNewestPerPeriod(
        rotated, policy.weekly,
        [](const QDate &d) {
            int weekYear = 0;
            const int week = d.weekNumber(&weekYear);
            return qint64(weekYear) * 100 + week;
        },
        kept);
    keepNewestPerPeriod(
        rotated, policy.monthly, [](const QDate &d) { return qint64(d.year()) * 100 + d.month(); }, kept);

    QStringList result;
    for (const BackupEntry *entry : std::as_const(rotated))
        if (!kept.contains(entry->name))
            result.append(entry->name);
    return result;
}

} // namespace tivelmar::backuprotation
