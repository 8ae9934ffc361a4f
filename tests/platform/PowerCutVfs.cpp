/*
 * Wraps the previous default SQLite file layer and remembers, for each path, the bytes the file
 * held after its last successful sync, so a test can write out what a power cut would leave. open
 * builds a TrackedFile header in SQLite's block and records files that already existed. sync
 * replaces that record, and remove drops it only when the deletion was synced to the folder.
 * forwardingMethods passes every other call straight through.
 */
#include "PowerCutVfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <new>

// The layer's own part of an open file; the default layer's file follows it in the same block.
struct PowerCutVfs::TrackedFile {
    // Must stay first: SQLite passes this same address back as sqlite3_file*, which sync and
    // realOf cast.
    sqlite3_file base;
    PowerCutVfs* owner;
    QString path;

    // The default layer's file sits right after this header in the same block.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

namespace {
constexpr char VfsName[] = "power-cut";

} // namespace

// Copying the default layer keeps its other calls; only the name, list link, app data, file size,
// open and delete change, and the 1 makes this layer the default.
PowerCutVfs::PowerCutVfs() : real_(sqlite3_vfs_find(nullptr)) {
    vfs_ = *real_;
    vfs_.zName = VfsName;
    vfs_.pNext = nullptr;
    vfs_.pAppData = this;
    // For example, a 40-byte header and a default szOsFile of 120 give 160 bytes per open file.
    vfs_.szOsFile = int(sizeof(TrackedFile)) + real_->szOsFile;
    vfs_.xOpen = &PowerCutVfs::open;
    vfs_.xDelete = &PowerCutVfs::remove;
    sqlite3_vfs_register(&vfs_, 1);
}

// Files opened through this layer point at vfs_ and at this object, so their connections must be
// closed first.
PowerCutVfs::~PowerCutVfs() {
    sqlite3_vfs_unregister(&vfs_);
}

void PowerCutVfs::writeImageAfterPowerCut(const QString& folder) const {
    QDir().mkpath(folder);
    for (auto file = settled_.cbegin(); file != settled_.cend(); ++file) {
        QFile image(QDir(folder).filePath(QFileInfo(file.key()).fileName()));
        if (image.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            image.write(file.value());
        }
    }
}

int PowerCutVfs::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                      int* outFlags) {
    auto* self = static_cast<PowerCutVfs*>(vfs->pAppData);
    // Temporary files may come without a name; the empty path keeps them out of settled_, both
    // here and in sync.
    const QString path = name ? QString::fromUtf8(name) : QString();
    // Checked before the real open, which may create the file.
    const bool existed = !path.isEmpty() && QFileInfo::exists(path);
    auto* tracked = new (file) TrackedFile{{nullptr}, self, path};
    const int rc = self->real_->xOpen(self->real_, name, tracked->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite calls xClose only when pMethods is set, so a failed open cleans up here instead.
        tracked->~TrackedFile();
        file->pMethods = nullptr;
        return rc;
    }
    tracked->base.pMethods = &forwardingMethods();
    // Reopening an existing path keeps its earlier record, since the disk may now hold writes that
    // were never synced.
    if (existed && !self->settled_.contains(path)) {
        self->settled_.insert(path, contentOf(tracked->real()));
    }
    return SQLITE_OK;
}

// Without a folder sync the old content stays in settled_, as the file could survive a power cut.
int PowerCutVfs::remove(sqlite3_vfs* vfs, const char* name, int syncFolder) {
    auto* self = static_cast<PowerCutVfs*>(vfs->pAppData);
    const int rc = self->real_->xDelete(self->real_, name, syncFolder);
    if (rc == SQLITE_OK && syncFolder) {
        self->settled_.remove(QString::fromUtf8(name));
    }
    return rc;
}

// A failed sync keeps the previous record; a successful one reads the whole file back.
int PowerCutVfs::sync(sqlite3_file* file, int flags) {
    auto* tracked = reinterpret_cast<TrackedFile*>(file);
    sqlite3_file* real = tracked->real();
    const int rc = real->pMethods->xSync(real, flags);
    if (rc == SQLITE_OK && !tracked->path.isEmpty()) {
        tracked->owner->settled_.insert(tracked->path, contentOf(real));
    }
    return rc;
}

QByteArray PowerCutVfs::contentOf(sqlite3_file* real) {
    sqlite3_int64 size = 0;
    real->pMethods->xFileSize(real, &size);
    QByteArray content(qsizetype(size), '\0');
    if (size > 0) {
        real->pMethods->xRead(real, content.data(), int(size), 0);
    }
    return content;
}

sqlite3_file* PowerCutVfs::realOf(sqlite3_file* file) {
    return reinterpret_cast<TrackedFile*>(file)->real();
}

// Everything but sync goes straight to the default layer's file.
const sqlite3_io_methods& PowerCutVfs::forwardingMethods() {
    // Built once on first use and shared by every tracked file.
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m{};
        m.iVersion = 3;
        // The real file closes while the header is still intact; the block belongs to SQLite, so
        // only the destructor runs.
        m.xClose = [](sqlite3_file* file) {
            auto* tracked = reinterpret_cast<TrackedFile*>(file);
            sqlite3_file* real = tracked->real();
            const int rc = real->pMethods->xClose(real);
            tracked->~TrackedFile();
            return rc;
        };
        m.xRead = [](sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
            return realOf(file)->pMethods->xRead(realOf(file), buffer, amount, offset);
        };
        m.xWrite = [](sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
            return realOf(file)->pMethods->xWrite(realOf(file), buffer, amount, offset);
        };
        m.xTruncate = [](sqlite3_file* file, sqlite3_int64 size) {
            return realOf(file)->pMethods->xTruncate(realOf(file), size);
        };
        m.xSync = &PowerCutVfs::sync;
        m.xFileSize = [](sqlite3_file* file, sqlite3_int64* size) {
            return realOf(file)->pMethods->xFileSize(realOf(file), size);
        };
        m.xLock = [](sqlite3_file* file, int level) {
            return realOf(file)->pMethods->xLock(realOf(file), level);
        };
        m.xUnlock = [](sqlite3_file* file, int level) {
            return realOf(file)->pMethods->xUnlock(realOf(file), level);
        };
        m.xCheckReservedLock = [](sqlite3_file* file, int* reserved) {
            return realOf(file)->pMethods->xCheckReservedLock(realOf(file), reserved);
        };
        m.xFileControl = [](sqlite3_file* file, int op, void* arg) {
            return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* file) {
            return realOf(file)->pMethods->xSectorSize(realOf(file));
        };
        m.xDeviceCharacteristics = [](sqlite3_file* file) {
            return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
        };
        m.xShmMap = [](sqlite3_file* file, int region, int size, int extend,
                       void volatile** mapped) {
            return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, mapped);
        };
        m.xShmLock = [](sqlite3_file* file, int offset, int n, int flags) {
            return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* file) {
            realOf(file)->pMethods->xShmBarrier(realOf(file));
        };
        m.xShmUnmap = [](sqlite3_file* file, int deleteFlag) {
            return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
        };
        m.xFetch = [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
            return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, page);
        };
        m.xUnfetch = [](sqlite3_file* file, sqlite3_int64 offset, void* page) {
            return realOf(file)->pMethods->xUnfetch(realOf(file), offset, page);
        };
        return m;
    }();
    return methods;
}
