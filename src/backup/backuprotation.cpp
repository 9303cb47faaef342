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

Verdict judge(const QList<BackupEntry> &entries, const QDateTime &now, const QString &keep,
              const Policy &policy)
{
    Verdict verdict;
    QList<const BackupEntry *> rotated;
    QSet<QString> kept;
    if (!keep.isEmpty())
        kept.insert(keep);
    // A copy kept before a restore stays for a week at least (the restore may prove wrong days
    // later), then is thinned with the rest: it counts as its day's backup like any other.
    const QDateTime weekAgo = now.addDays(-7);
    for (const BackupEntry &entry : entries) {
        if (entry.taken > now)
            verdict.datedAhead.append(entry.name);
        else if (entry.kind == BackupKind::BeforeRestore && entry.taken >= weekAgo)
            kept.insert(entry.name);
        else
            rotated.append(&entry);
    }
    std::sort(rotated.begin(), rotated.end(), [](const BackupEntry *a, const BackupEntry *b) {
        return a->taken != b->taken ? a->taken > b->taken : a->name > b->name;
    });
    std::sort(verdict.datedAhead.begin(), verdict.datedAhead.end());

    const QDateTime recentFrom = now.addSecs(-qint64(policy.recentHours) * 3600);
    for (const BackupEntry *entry : std::as_const(rotated))
        if (entry->taken >= recentFrom)
            kept.insert(entry->name);
    if (!rotated.isEmpty())
        kept.insert(rotated.first()->name);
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

    for (auto it = rotated.crbegin(); it != rotated.crend(); ++it)
        if (!kept.contains((*it)->name))
            verdict.expired.append((*it)->name);
    return verdict;
}

} // namespace tivelmar::backuprotation
