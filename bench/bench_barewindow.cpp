// The anchor of bench_startup: a bare Qt main window with a menu bar and a status bar, shown
// maximized, ending at its first paint. Links nothing but Qt Widgets.

#include "quitatfirstpaint.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tivelmar::bench::QuitAtFirstPaint quit;
    app.installEventFilter(&quit);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Painel de Controle"));
    for (const char *title : {"Cadastro", "Relatórios", "Sair"})
        window.menuBar()->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("Item"));
    window.statusBar()->showMessage(QStringLiteral("Pronto"));
    window.showMaximized();
    return app.exec();
}
