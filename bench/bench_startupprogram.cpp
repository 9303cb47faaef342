// The program's side of bench_bindnow: the program's start as main.cpp does it, quitting at the
// first paint of the maximized control panel. It links what the program links and no more, so
// that the libraries it maps are the program's.

#include "app/startup.h"
#include "quitatfirstpaint.h"
#include "toolkit/tapplication.h"

#include <QIcon>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tivelmar::TApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/mainicon.png")));
    tivelmar::bench::QuitAtFirstPaint quit;
    app.installEventFilter(&quit);
    return tivelmar::runProgram(app);
}
