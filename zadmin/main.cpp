/*
 * Passes the arguments, without the program name, to RunZadmin, whose result becomes the exit
 * code.
 */
#include "zadmin/zadmin.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return RunZadmin(app.arguments().mid(1));
}
