#pragma once

namespace tivelmar {

/// A desk's hold on the day's automatic backup of a shared database: while it lives no other desk
/// takes that day's backup; taken() records on the database that the day's backup is made, so
/// that no desk takes another that day. Dropped without taken() (a failed backup), the day is free
/// again for the next desk.
class DailyBackupClaim {
public:
    virtual ~DailyBackupClaim() = default;
    /// Records the day's backup as made. Throws the engine's error when it cannot.
    virtual void taken() = 0;
};

} // namespace tivelmar
