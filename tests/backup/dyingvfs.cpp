/*
 * Puts a layer over SQLite's default file layer that passes calls on and kills the process just
 * before a chosen change to a watched file. dieAtFileStep copies the default layer, replaces its
 * open and delete, and registers the copy as the new default. Files opened afterwards get the
 * methods below, which count writes, truncates, syncs and deletes in one counter shared by the
 * watched files. It must be called once, before the database is opened: a second call would take
 * this layer for its own base.
 */
#include "dyingvfs.h"

#include <QByteArray>
#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace tivelmar::test {

namespace {

sqlite3_vfs *base = nullptr;
// Static, because SQLite keeps the pointer it is given at registration.
sqlite3_vfs dying;
QByteArray watchedPart;
int dyingStep = 0;
int stepsTaken = 0;

// The sqlite3_file must stay the first member: SQLite holds a pointer to it, which real() and
// watched() cast back to the whole struct.
struct DyingFile {
    sqlite3_file file;
    bool watched;
    sqlite3_file *real; // follows this header in the same allocation
};

// Counts before the change is passed on: with dyingStep 3, two changes reach the file and the
// third does not.
void step(bool watched)
{
    if (watched && ++stepsTaken == dyingStep)
        ::kill(::getpid(), SIGKILL);
}

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<DyingFile *>(file)->real;
}

bool watched(sqlite3_file *file)
{
    return reinterpret_cast<DyingFile *>(file)->watched;
}

int fileClose(sqlite3_file *f)
{
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int fileRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    step(watched(f));
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    step(watched(f));
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file *f, int flags)
{
    step(watched(f));
    return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}
int fileUnlock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int fileCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int fileDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1 methods: no shared memory (no WAL) and no memory map, so every write goes through here.
const sqlite3_io_methods methods = {1,
                                    fileClose,
                                    fileRead,
                                    fileWrite,
                                    fileTruncate,
                                    fileSync,
                                    fileSize,
                                    fileLock,
                                    fileUnlock,
                                    fileCheckReservedLock,
                                    fileControl,
                                    fileSectorSize,
                                    fileDeviceCharacteristics,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};

// SQLite passes a null name for temporary files; those are not watched. A journal is, when its
// folder is part of pathPart's match.
bool isWatched(const char *name)
{
    return name && std::strstr(name, watchedPart.constData()) != nullptr;
}

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *own = reinterpret_cast<DyingFile *>(file);
    own->real = reinterpret_cast<sqlite3_file *>(own + 1);
    own->watched = isWatched(name);
    // SQLite calls xClose only on a file whose pMethods is set, so this stays null until the real
    // open has set its own.
    own->file.pMethods = nullptr;
    const int rc = base->xOpen(base, name, own->real, flags, outFlags);
    if (own->real->pMethods)
        own->file.pMethods = &methods;
    return rc;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    step(isWatched(name));
    return base->xDelete(base, name, syncDir);
}

} // namespace

void dieAtFileStep(const QString &pathPart, int at)
{
    base = sqlite3_vfs_find(nullptr);
    watchedPart = pathPart.toUtf8();
    dyingStep = at;
    dying = *base;
    dying.iVersion = 1;
    // Room for this header and, right behind it, the real layer's own file object, which vfsOpen
    // finds at own + 1.
    dying.szOsFile = int(sizeof(DyingFile)) + base->szOsFile;
    dying.zName = "dying";
    dying.pAppData = nullptr;
    dying.xOpen = vfsOpen;
    dying.xDelete = vfsDelete;
    sqlite3_vfs_register(&dying, 1);
}

} // namespace tivelmar::test
