#include "app/startup.h"
#include "toolkit/tapplication.h"

#include <QIcon>

int main(int argc, char *argv[])
{
    tivelmar::TApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/mainicon.png")));
    return tivelmar::runProgram(app);
}
