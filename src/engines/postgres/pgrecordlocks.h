#pragma once

#include "storage/recordlockholder.h"

#include <memory>

namespace tivelmar {

class PgEngine;

/// Record locks of one holder on one table of the server, as the session's advisory locks on
/// (table, key): a record lock is an exclusive lock on its key together with a shared lock on
/// key 0; an insert lock is a shared lock on key 0; a table lock is an exclusive lock on key 0,
/// so it is refused while anyone has a record or insert lock. Released when the holder goes, or
/// by the server when the program dies. Keys above 2^31 - 1 cannot be locked (an error says so).
class PgRecordLocks : public storage::RecordLockHolder {
public:
    PgRecordLocks(std::shared_ptr<PgEngine> engine, quint32 tableOid);
    ~PgRecordLocks() override;
    void setWritingInsert(bool writing) override;

protected:
    bool take(const Lock &lock) override;
    void release(const Lock &lock) override;

private:
    std::shared_ptr<PgEngine> m_engine;
    quint32 m_oid;
};

} // namespace tivelmar
