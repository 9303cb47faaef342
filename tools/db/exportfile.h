#pragma once

#include <QString>
#include <memory>

class QFile;
class QTemporaryFile;

namespace tivelmar::dbtool {

/// The file an export writes with --output: made under a temporary name beside its path, its
/// owner's alone (0600, whatever the umask, as every file of records), and put in the path's
/// place by commit(), replacing a file there (which keeps nothing of its access). Without
/// commit() nothing is left behind. Throws Exception naming the path when it cannot be made.
class ExportFile {
public:
    explicit ExportFile(const QString &path);
    ~ExportFile();
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    /// The file to write into (open for writing), and its temporary name for a library that opens
    /// the file itself.
    QFile &file();
    QString temporaryPath() const;
    /// Makes what was written durable and puts it at the path.
    void commit();

private:
    QString m_path;
    std::unique_ptr<QTemporaryFile> m_file;
};

} // namespace tivelmar::dbtool
