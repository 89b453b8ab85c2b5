// layercheck <source root>: lists every include that crosses the house's layer rules; exit 1 when any does.

#include "tools/layers/layerviolations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("layercheck"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZM_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists every #include of a header from a layer that the including file's layer may not use.\n"
        "Exit codes: 0 none, 1 some (one line each: file:line), 2 bad command line."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("root"), QStringLiteral("the source root"));
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1 ||
        !QFileInfo(parser.positionalArguments().first()).isDir()) {
        err << parser.helpText();
        return 2;
    }
    const QList<LayerViolation> violations = FindLayerViolations(parser.positionalArguments().first());
    for (const LayerViolation &violation : violations) {
        out << violation.Text() << '\n';
    }
    return violations.isEmpty() ? 0 : 1;
}
