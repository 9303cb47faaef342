#include "app/startup.h"
#include "toolkit/tapplication.h"
#include "version.h"

#include <QIcon>
#include <cstdio>
#include <cstring>

namespace {

constexpr char helpText[] =
    "usage: tivelmar\n"
    "The records program of the Tivelmar academy: students, instructors, attendance and reports.\n"
    "It takes no arguments and needs a graphical session. The table files lie under $TIVELMAR_ROOT\n"
    "(by default ~/.local/share/tivelmar); when that folder does not exist, the first start offers\n"
    "to make them there. TIVELMAR_DATABASE or ~/.config/tivelmar/tivelmar.conf put them on a\n"
    "PostgreSQL server instead. The database tool tivelmar-db makes, checks and copies them.\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "See tivelmar(1) and tivelmar-db(1).\n";

} // namespace

int main(int argc, char *argv[])
{
    // The window program takes no command line; it answers only these two questions, before
    // anything needs a screen.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tivelmar %s\n", tivelmar::versionText);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(helpText, stdout);
        return 0;
    }
    tivelmar::TApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/mainicon.png")));
    // Lets the desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(tivelmar::applicationId));
    return tivelmar::runProgram(app);
}
