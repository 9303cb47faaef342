#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPrinter>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tivelmar {

class GroupingBox;

/// What the user chose in "Output Options".
struct OutputChoice {
    enum class Destination { Printer, Preview, File };
    Destination destination = Destination::Preview;
    QString printerName;
    int copies = 1;
    bool collate = true;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    int fromPage = 0; ///< 0: every page
    int toPage = 0;
    QString fileName;
    QString format = QStringLiteral("PDF");
};

/// The modal "Output Options" window of a report run: destination (Printer, Preview, File),
/// the printer with its own setup dialog, copies, collation, duplex, page range, the file's
/// format and name. With no printer on the machine "Printer" is disabled. The file name starts as
/// the last one chosen (kept in the user's settings); a file that exists already is replaced only
/// when the platform's overwrite question is answered Yes.
class OutputOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OutputOptionsDialog(QWidget *parent = nullptr);
    ~OutputOptionsDialog() override;

    OutputChoice choice() const;
    /// The printer as its setup dialog left it (for the chosen printer name).
    QPrinter *printer() const { return m_printer.get(); }

    void accept() override;

    /// The overwrite question for a file that exists ("relatorio.pdf already exists.").
    static QString replaceQuestion(const QString &fileName);
    /// Why a report cannot be written at that name (a folder, a folder missing or not writable),
    /// told while the options are still up; empty when it can.
    static QString placeProblem(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateEnabled();
    void printerChosen();
    void browse();
    void setupPrinter();

    std::unique_ptr<QPrinter> m_printer;
    QRadioButton *m_toPrinter;
    QRadioButton *m_toPreview;
    QRadioButton *m_toFile;
    GroupingBox *m_printerBox;
    QComboBox *m_printers;
    QSpinBox *m_copies;
    QCheckBox *m_collate;
    QCheckBox *m_duplex;
    QRadioButton *m_allPages;
    QRadioButton *m_somePages;
    QSpinBox *m_from;
    QSpinBox *m_to;
    GroupingBox *m_fileBox;
    QComboBox *m_format;
    QLineEdit *m_fileName;
    QString m_replaceConfirmed; // a file the file dialog's own question allowed to replace
};

} // namespace tivelmar
