// The anchor of bench_startup: a bare Qt main window with a menu bar and a status bar, shown
// maximized; bench_startup ends it at its first paint. Links nothing but Qt Widgets.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Painel de Controle"));
    for (const char *title : {"Cadastro", "Relatórios", "Sair"})
        window.menuBar()->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("Item"));
    window.statusBar()->showMessage(QStringLiteral("Pronto"));
    window.showMaximized();
    return app.exec();
}
