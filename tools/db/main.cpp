/*
 * Hands the command line, without the program name, to dbtool::run with standard output and error
 * as Qt devices, and returns its exit code.
 */
#include "dbtool.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return tivelmar::dbtool::run(arguments, out, err);
}
