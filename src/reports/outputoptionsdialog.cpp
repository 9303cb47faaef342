/*
 * Asks where a report should go (printer, preview or PDF file) and with which settings. The
 * constructor builds the three boxes and connects them; updateEnabled() then keeps only the
 * controls of the chosen destination usable, and printerChosen() keeps m_printer in step with the
 * printer list. accept() checks the file's place before closing and remembers the name in the
 * user's settings. choice() turns the state of the controls into the OutputChoice, and accept()
 * itself uses it to get the file name.
 */
#include "reports/outputoptionsdialog.h"

#include "storage/databaselocation.h"
#include "toolkit/groupingbox.h"
#include "toolkit/namedcombobox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tivelmar {

namespace {

// Gives the control a name for assistive technology and returns it with its own type, so it can be
// created, named and stored in one expression.
template <class Control> Control *named(Control *control, const QString &name)
{
    control->setAccessibleName(name);
    return control;
}

// A row's caption, the label of the control it names (also for assistive technology).
QLabel *labelFor(QWidget *control, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(control);
    return label;
}

// The last report file, full path, in the user's settings.
const QString lastFileKey = QStringLiteral("reports/lastFile");

// With nothing stored yet, the suggestion is relatorio.pdf in the home folder.
QString lastReportFile()
{
    const QString stored = DatabaseLocation::userSettings()->value(lastFileKey).toString();
    return stored.isEmpty() ? QDir::home().filePath(QStringLiteral("relatorio.pdf")) : stored;
}

} // namespace

// The controls get their starting values before the signals are connected, so none of the slots
// runs on a half-built window. The two calls at the end then bring the state up to date once.
OutputOptionsDialog::OutputOptionsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OutputOptions"));
    setWindowTitle(QStringLiteral("Output Options"));
    setModal(true);

    auto *destination = new GroupingBox(QStringLiteral("Report Destination"), this);
    // Radio buttons with the same parent exclude one another. These three share the destination
    // area while "All pages" and "Pages" share the printer area, so the two choices stay
    // independent.
    m_toPrinter = new QRadioButton(QStringLiteral("&Printer"), destination->area());
    m_toPreview = new QRadioButton(QStringLiteral("Pre&view"), destination->area());
    m_toFile = new QRadioButton(QStringLiteral("&File"), destination->area());
    auto *destinationLayout = new QHBoxLayout(destination->area());
    destinationLayout->addWidget(m_toPrinter);
    destinationLayout->addWidget(m_toPreview);
    destinationLayout->addWidget(m_toFile);
    m_toPreview->setChecked(true);

    m_printerBox = new GroupingBox(QStringLiteral("Printer"), this);
    m_printers = named(new NamedComboBox(m_printerBox->area()), QStringLiteral("Name"));
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &printer : printers)
        m_printers->addItem(printer.printerName());
    // Selects the system's default printer if there is one. printerChosen() at the end of the
    // constructor picks up the result.
    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    if (!defaultPrinter.isEmpty())
        m_printers->setCurrentText(defaultPrinter);
    auto *setup = new QPushButton(QStringLiteral("&Setup..."), m_printerBox->area());
    m_copies = named(new QSpinBox(m_printerBox->area()), QStringLiteral("Copies"));
    m_copies->setRange(1, 999);
    m_collate = new QCheckBox(QStringLiteral("Collate"), m_printerBox->area());
    m_collate->setChecked(true);
    m_duplex = new QCheckBox(QStringLiteral("Duplex"), m_printerBox->area());
    m_allPages = new QRadioButton(QStringLiteral("All pages"), m_printerBox->area());
    m_somePages = new QRadioButton(QStringLiteral("Pages"), m_printerBox->area());
    m_allPages->setChecked(true);
    m_from = named(new QSpinBox(m_printerBox->area()), QStringLiteral("From page"));
    m_to = named(new QSpinBox(m_printerBox->area()), QStringLiteral("To page"));
    m_from->setRange(1, 99999);
    m_to->setRange(1, 99999);
    // Starting at the highest value means that whoever sets only the first page, say 5, gets 5 to
    // 99999, which leaves the end open for any shorter report.
    m_to->setValue(99999);
    auto *printerLayout = new QFormLayout(m_printerBox->area());
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_printers, 1);
    nameRow->addWidget(setup);
    printerLayout->addRow(labelFor(m_printers, QStringLiteral("Name"), m_printerBox->area()), nameRow);
    printerLayout->addRow(labelFor(m_copies, QStringLiteral("Copies"), m_printerBox->area()), m_copies);
    auto *flags = new QHBoxLayout;
    flags->addWidget(m_collate);
    flags->addWidget(m_duplex);
    printerLayout->addRow(QString(), flags);
    auto *range = new QHBoxLayout;
    range->addWidget(m_allPages);
    range->addWidget(m_somePages);
    range->addWidget(m_from);
    range->addWidget(labelFor(m_to, QStringLiteral("to"), m_printerBox->area()));
    range->addWidget(m_to);
    printerLayout->addRow(labelFor(m_allPages, QStringLiteral("Page range"), m_printerBox->area()), range);

    m_fileBox = new GroupingBox(QStringLiteral("File"), this);
    m_format = named(new NamedComboBox(m_fileBox->area()), QStringLiteral("Format"));
    m_format->addItem(QStringLiteral("PDF"));
    m_fileName = named(new QLineEdit(m_fileBox->area()), QStringLiteral("File name"));
    m_fileName->setText(lastReportFile());
    auto *browse = new QPushButton(QStringLiteral("&Browse..."), m_fileBox->area());
    auto *fileLayout = new QFormLayout(m_fileBox->area());
    fileLayout->addRow(labelFor(m_format, QStringLiteral("Format"), m_fileBox->area()), m_format);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(browse);
    fileLayout->addRow(labelFor(m_fileName, QStringLiteral("File name"), m_fileBox->area()), fileRow);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(destination);
    layout->addWidget(m_printerBox);
    layout->addWidget(m_fileBox);
    layout->addWidget(buttons);

    if (printers.isEmpty())
        m_toPrinter->setEnabled(false); // nothing to print on: preview and file stay
    // Preview needs no connection of its own: the buttons are exclusive, so switching to or from
    // it also toggles the printer or the file button.
    connect(m_toPrinter, &QRadioButton::toggled, this, &OutputOptionsDialog::updateEnabled);
    connect(m_toFile, &QRadioButton::toggled, this, &OutputOptionsDialog::updateEnabled);
    connect(m_somePages, &QRadioButton::toggled, this, &OutputOptionsDialog::updateEnabled);
    connect(m_printers, &QComboBox::currentTextChanged, this, &OutputOptionsDialog::printerChosen);
    connect(setup, &QPushButton::clicked, this, &OutputOptionsDialog::setupPrinter);
    connect(browse, &QPushButton::clicked, this, &OutputOptionsDialog::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &OutputOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OutputOptionsDialog::reject);
    printerChosen();
    updateEnabled();
}

OutputOptionsDialog::~OutputOptionsDialog() = default;

void OutputOptionsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window opens on the chosen destination, so that Space there changes nothing.
    for (QRadioButton *button : {m_toPrinter, m_toPreview, m_toFile})
        if (button->isChecked())
            button->setFocus(Qt::ActiveWindowFocusReason);
}

// Makes a new QPrinter for the selected name, which discards any page setup made for the one
// before. With an empty list m_printer stays null, and setupPrinter() has to allow for that.
void OutputOptionsDialog::printerChosen()
{
    if (m_printers->count() == 0)
        return;
    const QPrinterInfo info = QPrinterInfo::printerInfo(m_printers->currentText());
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    const QList<QPrinter::DuplexMode> modes = info.supportedDuplexModes();
    // The box is offered for automatic or long-side duplex; a printer that reports only short-side
    // duplex does not get it.
    const bool duplex = modes.contains(QPrinter::DuplexAuto) || modes.contains(QPrinter::DuplexLongSide);
    m_duplex->setVisible(duplex);
    // choice() reads the box even while it is hidden, so a tick left from the previous printer
    // must be removed here.
    if (!duplex)
        m_duplex->setChecked(false);
}

void OutputOptionsDialog::updateEnabled()
{
    const bool printing = m_toPrinter->isChecked();
    m_printerBox->setEnabled(printing);
    // The page fields need both conditions: printing chosen and "Pages" selected. Selecting "All
    // pages" disables them but keeps their numbers.
    m_from->setEnabled(printing && m_somePages->isChecked());
    m_to->setEnabled(printing && m_somePages->isChecked());
    m_fileBox->setEnabled(m_toFile->isChecked());
}

void OutputOptionsDialog::setupPrinter()
{
    if (!m_printer)
        return;
    // The dialog works directly on m_printer, so what is set there lasts until another printer is
    // chosen.
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

// Cancelling the file dialog returns an empty name and leaves both the field and the earlier
// confirmation as they were.
void OutputOptionsDialog::browse()
{
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Report As"), m_fileName->text(), QStringLiteral("PDF files (*.pdf)"));
    if (chosen.isEmpty())
        return;
    m_fileName->setText(chosen);
    // The confirmation holds for this exact name only. If the user then edits the field, accept()
    // finds a different name and asks again when that file exists.
    m_replaceConfirmed = chosen; // the file dialog asked already
}

// For a file, the checks run from the simplest to the one that needs an answer: a name is given,
// its place can be used, an existing file may be replaced. Each refusal returns with the focus on
// the name and the window still open. Printer and preview skip them all and close at once.
void OutputOptionsDialog::accept()
{
    if (m_toFile->isChecked() && m_fileName->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Please enter a file name."));
        m_fileName->setFocus();
        return;
    }
    if (m_toFile->isChecked()) {
        // Taken through choice() so that the name checked here is the same trimmed one the caller
        // will get.
        const QString fileName = choice().fileName;
        if (const QString problem = placeProblem(fileName); !problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), problem);
            m_fileName->setFocus();
            return;
        }
        // The question is skipped when the file dialog has already confirmed this name. No is the
        // default button, and anything but Yes keeps the window open.
        if (QFileInfo::exists(fileName) && fileName != m_replaceConfirmed &&
            QMessageBox::warning(this, windowTitle(), replaceQuestion(fileName),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            m_fileName->setFocus();
            return;
        }
        // Stored as an absolute path, so the suggestion points to the same file even if the
        // program is next started from another folder.
        DatabaseLocation::userSettingsToWrite()->setValue(lastFileKey,
                                                          QFileInfo(fileName).absoluteFilePath());
    }
    QDialog::accept();
}

// Returns the message to show, or an empty string when the place can be used. The order matters
// for the wording: a missing folder would also fail the access test below, but with a less helpful
// message. A name without a folder is taken relative to the current directory.
QString OutputOptionsDialog::placeProblem(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (file.isDir())
        return QStringLiteral("%1 is a folder.\nPlease enter the name of a file.")
            .arg(file.absoluteFilePath());
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The folder %1 does not exist.\nPlease choose another.").arg(folder);
    // Creating a file in a folder takes both the right to write to it and the right to enter it,
    // so both are asked for. The system's own reason goes into the message.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("The folder %1 cannot be written: %2.\nPlease choose another.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Shows the bare file name without its folder, which keeps the question short.
QString OutputOptionsDialog::replaceQuestion(const QString &fileName)
{
    return QStringLiteral("%1 already exists.\nDo you want to replace it?")
        .arg(QFileInfo(fileName).fileName());
}

// Reads the controls as they stand and changes nothing, so it can be called while the window is
// still open, as accept() does.
OutputChoice OutputOptionsDialog::choice() const
{
    OutputChoice choice;
    // Preview is what remains when neither of the other two buttons is checked.
    choice.destination = m_toPrinter->isChecked() ? OutputChoice::Destination::Printer
                         : m_toFile->isChecked()  ? OutputChoice::Destination::File
                                                  : OutputChoice::Destination::Preview;
    choice.printerName = m_printers->currentText();
    choice.copies = m_copies->value();
    choice.collate = m_collate->isChecked();
    choice.duplex = m_duplex->isChecked() ? QPrinter::DuplexAuto : QPrinter::DuplexNone;
    // With "All pages" the range keeps the values OutputChoice starts with.
    if (m_somePages->isChecked()) {
        choice.fromPage = m_from->value();
        // A last page below the first is raised to it: from 7 to 3 becomes page 7 alone, so the
        // range is never reversed.
        choice.toPage = std::max(m_from->value(), m_to->value());
    }
    choice.fileName = m_fileName->text().trimmed();
    choice.format = m_format->currentText();
    return choice;
}

} // namespace tivelmar
